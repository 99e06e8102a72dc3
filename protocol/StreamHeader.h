#pragma once

#include <cstdint>

/** The header the decoding helper (qen-decoder) writes before the sound, on its
    standard output in decode mode and into the ring when served (SoundRing.h),
    and the engine reads back (decoding_client/DecodedStream).

    All numbers are little-endian:

    | offset | bytes | field                                                         |
    |--------|-------|---------------------------------------------------------------|
    | 0      | 8     | magic: "qendec3\n", the protocol's version                    |
    | 8      | 4     | sample rate in Hz, as the decoder delivers it                 |
    | 12     | 4     | channels: 1 or 2                                              |
    | 16     | 4     | sample format: 1 = signed 32-bit integer, 2 = 32-bit float,   |
    |        |       | its upper bits flags: TagBlock::flag (0x10000), a tag block   |
    | 20     | 4     | depth in bits to list: the coded depth of a lossless source,  |
    |        |       | 32 for a float decoder                                        |
    | 24     | 8     | frames: the exact number that follows (signed)                |
    | 32     | 1 + n | the codec's name: its length n (at most maxNameBytes), bytes  |
    |        | 1 + m | the container's name, the same way                            |
    |        | 4 + t | with TagBlock::flag: the tag block (TagBlock.h), its length t |

    Then exactly that many frames of interleaved samples in the sample format; a
    helper that stops short exits with a status of ExitStatus.h, or, served,
    says why in a stopped notice (Notice.h).

    The version is the magic's digit, raised whenever either side could misread
    the other: 2 added the notices, 3 the tag block. A length known only at the
    end, which the helper sends only when the request asks for it
    (Request::lengthAtEnd), is frames of -1: the count is then the ended
    notice's frames. A sound holds at most maxFrames frames either way.
*/
struct StreamHeader
{
    static constexpr char magic[9] = "qendec3\n";
    static constexpr int magicBytes = 8;
    static constexpr int fixedBytes = 32;
    static constexpr int maxNameBytes = 63;

    /** The most frames a sound may hold: a day at the highest rate. */
    static constexpr int64_t maxFrames = (int64_t) 768000 * 60 * 60 * 24;

    enum SampleFormat : uint32_t
    {
        int32 = 1,
        float32 = 2
    };

    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    uint32_t sampleFormat = int32;
    uint32_t depth = 0;
    int64_t frames = 0;
};
