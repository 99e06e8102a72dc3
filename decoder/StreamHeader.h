#pragma once

#include <cstdint>

/** The header the decoding helper (qen-decoder) writes on its standard output
    before the sound, and the engine reads back (screening/DecodedStream). Plain
    C++, so that the helper stays free of JUCE.

    All numbers are little-endian:

    | offset | bytes | field                                                         |
    |--------|-------|---------------------------------------------------------------|
    | 0      | 8     | magic: "qendec1\n"                                            |
    | 8      | 4     | sample rate in Hz, as the decoder delivers it                 |
    | 12     | 4     | channels: 1 or 2                                              |
    | 16     | 4     | sample format: 1 = signed 32-bit integer, 2 = 32-bit float    |
    | 20     | 4     | depth in bits to list: the coded depth of a lossless source,  |
    |        |       | 32 for a float decoder                                        |
    | 24     | 8     | frames: the exact number that follows (signed)                |
    | 32     | 1 + n | the codec's name: its length n (at most maxNameBytes), bytes  |
    |        | 1 + m | the container's name, the same way                            |

    Then, in decode mode, exactly that many frames of interleaved samples in the
    sample format; a helper that stops short exits with a non-zero status.
*/
struct StreamHeader
{
    static constexpr char magic[9] = "qendec1\n";
    static constexpr int magicBytes = 8;
    static constexpr int fixedBytes = 32;
    static constexpr int maxNameBytes = 63;

    enum SampleFormat : uint32_t
    {
        int32 = 1,
        float32 = 2
    };

    /** The helper's exit statuses besides 0. */
    enum Exit : int
    {
        usage = 64,
        unreadable = 65,
        noSound = 66,
        damaged = 67,
        forbidden = 68 // it tried a system call its confinement refuses (Confinement.h)
    };

    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    uint32_t sampleFormat = int32;
    uint32_t depth = 0;
    int64_t frames = 0;
};
