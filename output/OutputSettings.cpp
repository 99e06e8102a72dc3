/*
 * Turns an output choice into writer settings by reading its OutputTable row.
 */
#include "output/OutputSettings.h"
#include "output/OutputTable.h"

namespace
{
    juce::String getWriterName (OutputTable::Writer writer)
    {
        // Indexed by the value of Writer, in its order: wav, aiff, mp3, ogg, flac.
        const char* const names[] = { "WAV", "AIFF", "MP3", "Ogg Vorbis", "FLAC" };
        return names[(int) writer];
    }
}

OutputSettings OutputSettings::forChoice (juce::AudioFormat* format, int choice, int sourceBits)
{
    const auto* row = OutputTable::find (choice);

    // A value that names no choice gives default settings: no format, empty texts, 16 bits.
    if (row == nullptr)
        return {};

    return { format, getWriterName (row->writer), row->extension, row->getBitsFor (sourceBits),
             row->qualityOptionIndex };
}
