#include "output/OutputSettings.h"

namespace
{
    enum class Writer { wav, aiff, mp3, ogg, flac };

    struct Row
    {
        Writer writer;
        const char* extension;
        int fixedBits;      // 0: the source's depth
        int maxSourceBits;  // 0: the source's depth unchanged
        int qualityOptionIndex;
    };

    // By OutputChoice. The MP3 indices select "128/192/320 Kb/s CBR" of the LAME
    // options, the Ogg ones "128/192/320 kbps", the FLAC ones levels 0, 4 and 8.
    constexpr Row rows[] = {
        { Writer::wav,  "wav",  16, 0,  0 },
        { Writer::wav,  "wav",  24, 0,  0 },
        { Writer::aiff, "aiff", 16, 0,  0 },
        { Writer::aiff, "aiff", 24, 0,  0 },
        { Writer::mp3,  "mp3",  0,  24, 18 },
        { Writer::mp3,  "mp3",  0,  24, 20 },
        { Writer::mp3,  "mp3",  0,  24, 23 },
        { Writer::ogg,  "ogg",  0,  0,  4 },
        { Writer::ogg,  "ogg",  0,  0,  6 },
        { Writer::ogg,  "ogg",  0,  0,  9 },
        { Writer::flac, "flac", 0,  24, 0 },
        { Writer::flac, "flac", 0,  24, 4 },
        { Writer::flac, "flac", 0,  24, 8 }
    };

    juce::AudioFormat* getWritingFormat (const FormatRegistry& registry, Writer writer)
    {
        switch (writer)
        {
            case Writer::wav:  return registry.wavFormat.get();
            case Writer::aiff: return registry.aiffFormat.get();
            case Writer::mp3:  return registry.lameFormat.get();
            case Writer::ogg:  return registry.oggFormat.get();
            case Writer::flac: return registry.flacFormat.get();
        }

        return nullptr;
    }

    juce::String getWriterName (Writer writer)
    {
        const char* const names[] = { "WAV", "AIFF", "MP3", "Ogg Vorbis", "FLAC" };
        return names[(int) writer];
    }
}

OutputSettings OutputSettings::forChoice (const FormatRegistry& registry, int choice, int sourceBits)
{
    if (! juce::isPositiveAndBelow (choice, juce::numElementsInArray (rows)))
        return {};

    const auto& row = rows[choice];
    const auto bits = row.fixedBits > 0     ? row.fixedBits
                    : row.maxSourceBits > 0 ? juce::jmin (sourceBits, row.maxSourceBits)
                                            : sourceBits;

    return { getWritingFormat (registry, row.writer), getWriterName (row.writer), row.extension, bits, row.qualityOptionIndex };
}
