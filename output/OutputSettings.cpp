#include "output/OutputSettings.h"

namespace
{
    enum class Writer { wav, aiff, mp3, ogg, flac };

    // How the bits per sample follow the source's depth.
    enum class Depth
    {
        bits16,
        bits24,
        source,         // Ogg Vorbis codes floats, whatever it is told
        sourceUpTo24,   // libFLAC writes any depth from 4 bits; our writer goes up to 24
        encoderWidth    // lame takes raw samples 16 or 24 bits wide
    };

    struct Row
    {
        Writer writer;
        const char* extension;
        Depth depth;
        int qualityOptionIndex;
    };

    // By OutputChoice. The MP3 indices select "128/192/320 Kb/s CBR" of the LAME
    // options, the Ogg ones "128/192/320 kbps", the FLAC ones levels 0, 4 and 8.
    constexpr Row rows[] = {
        { Writer::wav,  "wav",  Depth::bits16,       0 },
        { Writer::wav,  "wav",  Depth::bits24,       0 },
        { Writer::aiff, "aiff", Depth::bits16,       0 },
        { Writer::aiff, "aiff", Depth::bits24,       0 },
        { Writer::mp3,  "mp3",  Depth::encoderWidth, 18 },
        { Writer::mp3,  "mp3",  Depth::encoderWidth, 20 },
        { Writer::mp3,  "mp3",  Depth::encoderWidth, 23 },
        { Writer::ogg,  "ogg",  Depth::source,       4 },
        { Writer::ogg,  "ogg",  Depth::source,       6 },
        { Writer::ogg,  "ogg",  Depth::source,       9 },
        { Writer::flac, "flac", Depth::sourceUpTo24, 0 },
        { Writer::flac, "flac", Depth::sourceUpTo24, 4 },
        { Writer::flac, "flac", Depth::sourceUpTo24, 8 }
    };

    int getBits (Depth depth, int sourceBits)
    {
        switch (depth)
        {
            case Depth::bits16:       return 16;
            case Depth::bits24:       return 24;
            case Depth::sourceUpTo24: return juce::jmin (sourceBits, 24);
            case Depth::encoderWidth: return sourceBits <= 16 ? 16 : 24;
            case Depth::source:       break;
        }

        return sourceBits;
    }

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
}

OutputSettings OutputSettings::forChoice (const FormatRegistry& registry, int choice, int sourceBits)
{
    if (! juce::isPositiveAndBelow (choice, juce::numElementsInArray (rows)))
        return {};

    const auto& row = rows[choice];
    return { getWritingFormat (registry, row.writer), row.extension, getBits (row.depth, sourceBits), row.qualityOptionIndex };
}
