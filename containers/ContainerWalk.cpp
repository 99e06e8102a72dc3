#include "containers/ContainerWalk.h"
#include "readers/SoundLimits.h"

namespace ContainerWalk
{
    Container accept (int64 start, int64 end, int64 frames, int64 margin)
    {
        Container container;
        container.readable = true;
        container.start = start;
        container.end = end;
        container.frames = juce::jmax ((int64) 0, frames);
        container.margin = margin;
        return container;
    }

    uint32 readId (juce::InputStream& in)
    {
        return (uint32) in.readInt();
    }

    Patch makePatch (int64 position, int64 size, bool isBigEndian)
    {
        const auto value = (uint32) juce::jlimit ((int64) 0, (int64) std::numeric_limits<uint32>::max(), size);
        Patch patch;
        patch.position = position;

        for (int i = 0; i < 4; ++i)
            patch.bytes[i] = (uint8) (value >> (isBigEndian ? 24 - 8 * i : 8 * i));

        return patch;
    }

    Patch makeShortPatch (int64 position, unsigned int value, bool isBigEndian)
    {
        Patch patch;
        patch.position = position;
        patch.length = 2;
        patch.bytes[isBigEndian ? 1 : 0] = (uint8) value;
        patch.bytes[isBigEndian ? 0 : 1] = (uint8) (value >> 8);
        return patch;
    }

    bool isPcmBitDepth (unsigned int bits)
    {
        return bits == 8 || bits == 16 || bits == 24 || bits == 32;
    }

    unsigned int getContainerBits (unsigned int bits)
    {
        return bits >= 8 && bits <= 32 ? (bits + 7) / 8 * 8 : 0;
    }

    bool isChannelCount (unsigned int channels)
    {
        return channels >= 1 && channels <= SoundLimits::maxChannels;
    }

    int64 skipId3v2Tags (juce::InputStream& in, int64 pos)
    {
        for (;;)
        {
            uint8 header[10] = {};
            in.setPosition (pos);

            if (in.read (header, 10) != 10 || std::memcmp (header, "ID3", 3) != 0 || header[3] == 0xff || header[4] == 0xff
                || ((header[6] | header[7] | header[8] | header[9]) & 0x80) != 0)
                return pos;

            const auto tagSize = ((int64) header[6] << 21) | ((int64) header[7] << 14) | ((int64) header[8] << 7) | header[9];
            const auto hasFooter = (header[5] & 0x10) != 0;
            pos += 10 + tagSize + (hasFooter ? 10 : 0);
        }
    }
}
