#pragma once

#include "conversion/FormatRegistry.h"
#include "output/OutputChoice.h"

/** What one output choice writes: the format and its name for people, the file
    extension, the bits per sample for a source's depth and the writer's quality
    option index.
*/
struct OutputSettings
{
    juce::AudioFormat* format = nullptr;
    juce::String formatName;
    juce::String extension;
    int bitsPerSample = 16;
    int qualityOptionIndex = 0;

    /** The settings of a choice for a source of sourceBits; format is nullptr when
        the registry has no writer for it (the MP3 encoder is missing), and
        everything is empty for a value that is no choice.
    */
    static OutputSettings forChoice (const FormatRegistry& registry, int choice, int sourceBits);
};
