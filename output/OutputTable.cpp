/*
 * Holds one constant row per output choice, in OutputChoice order, and answers lookups by choice
 * index. A value outside the table gives nullptr, an empty text or false.
 */
#include "output/OutputTable.h"

namespace
{
    using Writer = OutputTable::Writer;

    // By OutputChoice. The MP3 indices select "128/192/320 kbit/s CBR" of
    // LameFormat's options, the Ogg ones "128/192/320 kbps", the FLAC ones levels 0, 4 and 8.
    // clang-format off
    constexpr OutputTable::Row rows[] = {
        { "16 bit WAV",              "wav16",       Writer::wav,  "wav",  16, 0,  0 },
        { "24 bit WAV",              "wav24",       Writer::wav,  "wav",  24, 0,  0 },
        { "16 bit AIFF",             "aiff16",      Writer::aiff, "aiff", 16, 0,  0 },
        { "24 bit AIFF",             "aiff24",      Writer::aiff, "aiff", 24, 0,  0 },
        { "128kbps MP3",             "mp3-128",     Writer::mp3,  "mp3",  0,  24, 0 },
        { "192kbps MP3",             "mp3-192",     Writer::mp3,  "mp3",  0,  24, 1 },
        { "320kbps MP3",             "mp3-320",     Writer::mp3,  "mp3",  0,  24, 2 },
        { "128kbps OGG",             "ogg-128",     Writer::ogg,  "ogg",  0,  0,  4 },
        { "192kbps OGG",             "ogg-192",     Writer::ogg,  "ogg",  0,  0,  6 },
        { "320kbps OGG",             "ogg-320",     Writer::ogg,  "ogg",  0,  0,  9 },
        { "FLAC (low compression)",  "flac-low",    Writer::flac, "flac", 0,  24, 0 },
        { "FLAC (med compression)",  "flac-medium", Writer::flac, "flac", 0,  24, 4 },
        { "FLAC (high compression)", "flac-high",   Writer::flac, "flac", 0,  24, 8 }
    };
    // clang-format on

    static_assert (std::size (rows) == OutputTable::numRows);
}

// An MP3 source of 12 bits gives 16, and one of 20 gives 24. Otherwise fixedBits wins (16 bit WAV
// is always 16). Next, maxSourceBits caps the depth, so FLAC of a 32-bit source is 24 and of a
// 16-bit source stays 16. Ogg keeps the source's depth.
int OutputTable::Row::getBitsFor (int sourceBits) const
{
    // The encoder takes samples 16 or 24 bits wide, not the 12 or 20 a source may declare.
    if (writer == Writer::mp3)
        return sourceBits <= 16 ? 16 : 24;

    return fixedBits > 0     ? fixedBits
         : maxSourceBits > 0 ? juce::jmin (sourceBits, maxSourceBits)
                             : sourceBits;
}

const OutputTable::Row* OutputTable::find (int choice)
{
    // Accepts 0 through numRows - 1, so -1 or numRows give nullptr.
    return juce::isPositiveAndBelow (choice, numRows) ? &rows[choice] : nullptr;
}

juce::String OutputTable::getText (int choice)
{
    const auto* row = find (choice);
    return row != nullptr ? row->text : "";
}

bool OutputTable::isMp3 (int choice)
{
    const auto* row = find (choice);
    return row != nullptr && row->writer == Writer::mp3;
}
