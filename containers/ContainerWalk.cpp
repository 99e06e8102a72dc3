/*
 * Holds the helpers the container walks share: building an accepted Container, reading
 * four-character ids, encoding size patches in either byte order, judging bit depths and channel
 * counts, and skipping or reading ID3v2 tags and raw text chunks. The reading helpers seek to an
 * absolute position first, so callers can use them in any order on one stream.
 */
#include "containers/ContainerWalk.h"
#include "readers/SoundLimits.h"
#include "tags/Id3Tag.h"
#include "tags/TagText.h"

namespace
{
    using juce::int64;

    /** The bytes of the ID3v2 tag at pos, all told, or 0 when none starts there. */
    int64 sizeOfId3v2Tag (juce::InputStream& in, int64 pos)
    {
        juce::uint8 header[Id3Tag::headerBytes] = {};
        in.setPosition (pos);
        // A header cut short by the file's end counts as no tag.
        return in.read (header, (int) sizeof (header)) == (int) sizeof (header) ? Id3Tag::sizeOf (header) : 0;
    }

    /** Reads count bytes at pos into bytes; false when the stream holds fewer. */
    bool readBytes (juce::InputStream& in, int64 pos, int64 count, juce::MemoryBlock& bytes)
    {
        bytes.setSize ((size_t) count);
        // A failed seek or short read leaves bytes sized to count but not wholly filled, and
        // returns false.
        return in.setPosition (pos) && in.read (bytes.getData(), (int) count) == (int) count;
    }
}

namespace ContainerWalk
{
    Container accept (int64 start, int64 end, int64 frames, int64 margin)
    {
        Container container;
        container.readable = true;
        container.start = start;
        container.end = end;
        // A negative frame count is taken as 0.
        container.frames = juce::jmax ((int64) 0, frames);
        container.margin = margin;
        return container;
    }

    uint32 readId (juce::InputStream& in)
    {
        // readInt is little-endian, so the file's first byte lands in the low byte, matching
        // fourCC.
        return (uint32) in.readInt();
    }

    Patch makePatch (int64 position, int64 size, bool isBigEndian)
    {
        // Sizes are clamped to 0 through 2^32 − 1; e.g. 0x01020304 gives bytes 01 02 03 04
        // big-endian and 04 03 02 01 little-endian.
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
        // Only the first two of the four bytes are set, and length 2 marks just these as the
        // field.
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
        // Rounds up to whole bytes: 12 becomes 16 and 20 becomes 24, while 1 or 40 give 0.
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
            const auto tagSize = sizeOfId3v2Tag (in, pos);

            if (tagSize == 0)
                return pos;

            // Several tags in a row are each stepped over; the loop ends at the first position
            // holding none.
            pos += tagSize;
        }
    }

    bool readId3v2Tag (juce::InputStream& in, int64 pos, int64 end, TagSet& tags)
    {
        const auto tagSize = sizeOfId3v2Tag (in, pos);

        if (tagSize == 0)
            return false;

        juce::MemoryBlock tag;

        // A tag found but too large or running past end still returns true, so callers know a tag
        // was there even though its contents are lost.
        if (tagSize > end - pos || tagSize > (int64) Id3Tag::maxTagBytes || ! readBytes (in, pos, tagSize, tag))
            tags.markUnreadable();
        else
            Id3Tag::readV2 (static_cast<const uint8*> (tag.getData()), tag.getSize(), tags);

        return true;
    }

    juce::String readChunkText (juce::InputStream& in, int64 pos, uint32 length)
    {
        juce::MemoryBlock text;

        if (length > TagSet::maxTextBytes || ! readBytes (in, pos, length, text))
            return {};

        return TagText::decodeUndeclared (static_cast<const uint8*> (text.getData()), text.getSize());
    }
}
