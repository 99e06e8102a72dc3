#pragma once

#include "conversion/FormatRegistry.h"
#include "output/OutputChoice.h"

/** What the writer of one output choice is made with: the registry's format
    object, the file extension, the bits per sample for a source's depth and the
    writer's quality option index, as the choice's row of OutputTable says.
*/
struct OutputSettings
{
    juce::AudioFormat* format = nullptr;
    juce::String extension;
    int bitsPerSample = 16;
    int qualityOptionIndex = 0;

    /** The settings of a choice for a source of sourceBits; format is nullptr when
        the registry has no writer for it (the MP3 encoder is missing).
    */
    static OutputSettings forChoice (const FormatRegistry& registry, int choice, int sourceBits);
};
