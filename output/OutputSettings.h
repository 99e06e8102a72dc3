#pragma once

#include "output/OutputChoice.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** What the writer of one output choice is made with: the format object
    that writes it and its name for people, the file extension, the bits per sample for a
    source's depth and the writer's quality option index, as the choice's row of
    OutputTable says.
*/
struct OutputSettings
{
    juce::AudioFormat* format = nullptr;
    juce::String formatName;
    juce::String extension;
    int bitsPerSample = 16;
    int qualityOptionIndex = 0;

    /** The settings of a choice, written with format, for a source of sourceBits;
        format is nullptr when there is no writer for it (the MP3 encoder is
        missing), and everything is empty for a value that is no choice.
    */
    static OutputSettings forChoice (juce::AudioFormat* format, int choice, int sourceBits);
};
