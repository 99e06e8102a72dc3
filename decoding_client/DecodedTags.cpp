/*
 * Walks the tag block entry by entry from a memory stream, in the layout TagCollector writes. Text
 * entries are mapped through TagMapping with the ffmpeg scheme, and pictures are offered whole
 * with their role. The first malformed entry stops the walk and marks the set unreadable, while
 * entries already added stay in it.
 */
#include "decoding_client/DecodedTags.h"
#include "protocol/TagBlock.h"
#include "tags/TagMapping.h"

// The assert ties the helper's bounds to the set's, so a block the helper wrote within bounds is
// never refused here for size.
static_assert (TagBlock::maxTextBytes == TagSet::maxTextBytes && TagBlock::maxPictureBytes == TagSet::maxPictureBytes
                   && TagBlock::maxBlockBytes == TagSet::maxTotalBytes,
               "the helper drops what the tag set would");

namespace
{
    bool readName (juce::MemoryInputStream& in, juce::String& name)
    {
        const auto length = (int) (juce::uint8) in.readByte();

        // The length is checked against what remains before the string is built straight from the
        // stream's memory.
        if (in.getNumBytesRemaining() < length)
            return false;

        name = juce::String::fromUTF8 (static_cast<const char*> (in.getData()) + in.getPosition(), length);
        in.skipNextBytes (length);
        return true;
    }

    bool readValue (juce::MemoryInputStream& in, size_t maxBytes, juce::MemoryBlock& value)
    {
        if (in.getNumBytesRemaining() < 4)
            return false;

        // Going through uint32 to int64 keeps a length of 2^31 or more positive, so maxBytes
        // refuses it rather than reading it as negative.
        const auto length = (juce::int64) (juce::uint32) in.readInt();

        if (length > (juce::int64) maxBytes || length > in.getNumBytesRemaining())
            return false;

        value.setSize ((size_t) length);
        return in.read (value.getData(), (int) length) == (int) length;
    }

    bool readEntry (juce::MemoryInputStream& in, TagSet& tags)
    {
        const auto kind = (juce::uint8) in.readByte();
        const auto isPicture = kind == TagBlock::picture;

        if (! isPicture && kind != TagBlock::text)
            return false;

        // Only a picture carries a role byte; a text entry's 0 is never used.
        const auto role = isPicture ? (int) (juce::uint8) in.readByte() : 0;
        juce::String name;
        juce::MemoryBlock value;

        if (! readName (in, name) || ! readValue (in, isPicture ? TagBlock::maxPictureBytes : TagBlock::maxTextBytes, value))
            return false;

        if (isPicture)
            tags.offerPicture ({ name, role, {}, std::move (value) });
        else
            TagMapping::add (tags, TagMapping::Scheme::ffmpeg, name, value.toString());

        return true;
    }
}

TagSet DecodedTags::parse (const juce::MemoryBlock& block)
{
    TagSet tags;
    juce::MemoryInputStream in (block, false);

    // An empty block gives an empty set that is not marked unreadable.
    while (! in.isExhausted())
    {
        if (! readEntry (in, tags))
        {
            tags.markUnreadable();
            break;
        }
    }

    return tags;
}
