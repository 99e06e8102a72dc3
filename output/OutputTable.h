#pragma once

#include "output/OutputChoice.h"

#include <juce_core/juce_core.h>

/** What each of the thirteen outputs is, one row per OutputChoice: the selector
    shows a row's text, and the writer factory makes the row's writer.
*/
struct OutputTable
{
    /** The format that writes an output; the registry holds its object. */
    enum class Writer
    {
        wav,
        aiff,
        mp3,
        ogg,
        flac
    };

    struct Row
    {
        const char* text; // as the selector shows it
        const char* name; // short, without spaces, where a text will not do
        Writer writer;
        const char* extension;
        int fixedBits;          // 0: the source's depth
        int maxSourceBits;      // 0: the source's depth unchanged
        int qualityOptionIndex; // into the writing format's getQualityOptions()

        /** The depth this output writes a source of sourceBits at. */
        int getBitsFor (int sourceBits) const;
    };

    static constexpr int numRows = flacHigh + 1;

    /** The row of a choice, or nullptr when the value names none. */
    static const Row* find (int choice);

    /** The text of a choice, empty when the value names none. */
    static juce::String getText (int choice);

    /** True when the choice is written by the MP3 encoder. */
    static bool isMp3 (int choice);
};
