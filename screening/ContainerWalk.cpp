/*
 * Helpers shared by the container walks. They build the accepted Container result, read a
 * four-byte chunk id, and encode a size as a four-byte patch for SizePatchedStream. They also
 * check PCM and float layouts and step past ID3v2 tags. None keeps state between calls.
 */
#include "screening/ContainerWalk.h"
#include "screening/InputScreen.h"

namespace ContainerWalk
{
    Container accept (int64 start, int64 end, int64 frames, int64 margin)
    {
        Container container;
        container.readable = true;
        container.start = start;
        container.end = end;
        // A negative frame count is stored as 0.
        container.frames = juce::jmax ((int64) 0, frames);
        container.margin = margin;
        return container;
    }

    uint32 readId (juce::InputStream& in)
    {
        return (uint32) in.readInt();
    }

    SizePatchedStream::Patch makePatch (int64 position, int64 size, bool isBigEndian)
    {
        // Sizes are clamped into 32 bits: a negative one becomes 0, one past 4 GiB becomes
        // 0xFFFFFFFF.
        const auto value = (uint32) juce::jlimit ((int64) 0, (int64) std::numeric_limits<uint32>::max(), size);
        SizePatchedStream::Patch patch;
        patch.position = position;

        // For 0x12345678, big-endian gives 12 34 56 78 and little-endian gives 78 56 34 12.
        for (int i = 0; i < 4; ++i)
            patch.bytes[i] = (uint8) (value >> (isBigEndian ? 24 - 8 * i : 8 * i));

        return patch;
    }

    bool isPcmBitDepth (unsigned int bits)
    {
        return bits == 8 || bits == 16 || bits == 24 || bits == 32;
    }

    int getBytesPerFrame (unsigned int channels, unsigned int bits, bool isFloat)
    {
        const auto bitsOk = isFloat ? bits == 32 || bits == 64 : isPcmBitDepth (bits);
        // A layout that fails either check gives 0, for example 0 channels or 12 bits; two
        // channels of 24 bits give 6.
        return bitsOk && channels >= 1 && channels <= InputScreen::maxChannels ? (int) (channels * bits / 8) : 0;
    }

    int64 skipId3v2Tags (juce::InputStream& in, int64 pos)
    {
        for (;;)
        {
            uint8 header[10] = {};
            in.setPosition (pos);

            // The loop stops at the first place that is not a well-formed tag header, and returns
            // that place.
            if (in.read (header, 10) != 10 || std::memcmp (header, "ID3", 3) != 0 || header[3] == 0xff || header[4] == 0xff
                || ((header[6] | header[7] | header[8] | header[9]) & 0x80) != 0)
                return pos;

            // Each size byte carries 7 bits: bytes 00 00 02 01 give (2 << 7) | 1 = 257.
            const auto tagSize = ((int64) header[6] << 21) | ((int64) header[7] << 14) | ((int64) header[8] << 7) | header[9];
            const auto hasFooter = (header[5] & 0x10) != 0;
            // The next tag may follow at once, so the loop looks again from just past this one.
            pos += 10 + tagSize + (hasFooter ? 10 : 0);
        }
    }
}

