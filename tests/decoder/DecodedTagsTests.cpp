/*
 * Tests DecodedTags::parse on tag blocks, and tests that DecodedStream reads such a block between
 * the header's names and the frames. Block chains entries as the helper writes them: a kind byte,
 * a one-byte-length name, and a 32-bit-length value, with a picture adding a role byte and using
 * its MIME type as the name. makeTaggedOutput marks the format field with TagBlock::flag, then
 * writes a declared length, the block and two mono frames. Any fault in a block leaves the whole
 * tag set empty and marked unreadable.
 */
#include "decoding_client/DecodedStream.h"
#include "decoding_client/DecodedTags.h"
#include "protocol/TagBlock.h"

#include <gtest/gtest.h>

namespace
{
    using Field = TagSet::Field;

    /** Entries of a tag block, as the helper writes them. */
    struct Block
    {
        Block& text (const juce::String& key, const juce::String& value)
        {
            out.writeByte ((char) TagBlock::text);
            name (key);
            bytes (value.toRawUTF8(), value.getNumBytesAsUTF8());
            return *this;
        }

        Block& picture (juce::uint8 role, const juce::String& mimeType, const juce::MemoryBlock& data)
        {
            out.writeByte ((char) TagBlock::picture);
            out.writeByte ((char) role);
            name (mimeType);
            bytes (data.getData(), data.getSize());
            return *this;
        }

        // Appends bytes as they are, with no kind or length, so tests can build broken layouts.
        Block& raw (const juce::MemoryBlock& data)
        {
            out << data;
            return *this;
        }

        // The length is one byte, so a name over 255 bytes cannot be written this way.
        void name (const juce::String& key)
        {
            out.writeByte ((char) key.getNumBytesAsUTF8());
            out.write (key.toRawUTF8(), key.getNumBytesAsUTF8());
        }

        // The value's length is a 32-bit int in JUCE's little-endian order, written before its
        // bytes.
        void bytes (const void* data, size_t size)
        {
            out.writeInt ((int) size);
            out.write (data, size);
        }

        juce::MemoryBlock get() const { return out.getMemoryBlock(); }

        juce::MemoryOutputStream out;
    };

    juce::MemoryBlock filled (size_t size, char byte)
    {
        juce::MemoryBlock block (size);
        block.fillWith ((juce::uint8) byte);
        return block;
    }

    /** A helper's output with a tag block of blockBytes declared as length, and two frames. */
    juce::MemoryBlock makeTaggedOutput (const juce::MemoryBlock& block, juce::uint32 declaredLength)
    {
        juce::MemoryOutputStream out;
        out.write (StreamHeader::magic, StreamHeader::magicBytes);

        for (const auto value : { 44100u, 1u, (juce::uint32) StreamHeader::int32 | TagBlock::flag, 16u })
            out.writeInt ((int) value);

        out.writeInt64 (2);
        out.writeByte (3);
        out << "aac";
        out.writeByte (3);
        out << "mov";
        // The declared length may differ from the block's real size, so one bytes source covers
        // the over-bound and cut-short cases.
        out.writeInt ((int) declaredLength);
        out << block;
        // The two mono frames, 7 then -7, come right after the block.
        out.writeInt (7);
        out.writeInt (-7);
        return out.getMemoryBlock();
    }
}

// The test expects keys to match without regard to case ("ARTIST"), "3/12" and "1/2" to split into
// number and total, "major_brand" to fill no shown field, and the front cover to win over an
// earlier other picture.
TEST (DecodedTags, MapsFFmpegsKeysAndTakesThePicture)
{
    const auto cover = filled (1000, 'c');
    const auto tags = DecodedTags::parse (Block()
                                              .text ("title", "Song")
                                              .text ("ARTIST", "Band")
                                              .text ("album_artist", "Various")
                                              .text ("track", "3/12")
                                              .text ("disc", "1/2")
                                              .text ("major_brand", "M4A ")
                                              .picture (TagBlock::otherPicture, "image/png", filled (10, 'o'))
                                              .picture (TagBlock::frontCover, "image/jpeg", cover)
                                              .get());

    EXPECT_FALSE (tags.isUnreadable());
    EXPECT_EQ (tags.getFirst (Field::title), "Song");
    EXPECT_EQ (tags.getFirst (Field::artist), "Band");
    EXPECT_EQ (tags.getFirst (Field::albumArtist), "Various");
    EXPECT_EQ (tags.getFirst (Field::trackNumber), "3");
    EXPECT_EQ (tags.getFirst (Field::trackTotal), "12");
    EXPECT_EQ (tags.getFirst (Field::discNumber), "1");
    EXPECT_EQ (tags.getFirst (Field::discTotal), "2");
    ASSERT_TRUE (tags.getPicture().has_value());
    EXPECT_EQ (tags.getPicture()->mimeType, "image/jpeg");
    EXPECT_EQ (tags.getPicture()->pictureType, TagPicture::frontCover);
    EXPECT_EQ (tags.getPicture()->data, cover);
}

TEST (DecodedTags, ABlockBreakingItsLayoutOrBoundsIsUnreadable)
{
    // One byte short, so the value's declared length runs past the block's end.
    auto valueLongerThanBlock = Block().text ("title", "Song").get();
    valueLongerThanBlock.setSize (valueLongerThanBlock.getSize() - 1);

    // "name past the end" declares 5 name bytes but holds 2; "no value length" leaves 2 bytes
    // where 4 are needed; "good, then garbage" adds bytes that form no valid entry.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "unknown kind", Block().raw (filled (1, 9)).get() },
        { "name past the end", Block().raw (filled (1, TagBlock::text)).raw (filled (1, 5)).raw (filled (2, 'a')).get() },
        { "no value length", Block().raw (filled (1, TagBlock::text)).raw (filled (1, 1)).raw (filled (3, 'a')).get() },
        { "value past the end", valueLongerThanBlock },
        { "text over its bound", Block().text ("title", juce::String::repeatedString ("a", TagBlock::maxTextBytes + 1)).get() },
        { "good, then garbage", Block().text ("title", "Song").raw (filled (3, 0)).get() },
    };

    for (const auto& [name, block] : cases)
    {
        const auto tags = DecodedTags::parse (block);
        EXPECT_TRUE (tags.isUnreadable()) << name;
        // The good entry before a fault is not kept either: the whole block is dropped.
        EXPECT_TRUE (tags.isEmpty()) << name;
    }

    // At its bound, a text is kept.
    const auto longest = juce::String::repeatedString ("a", TagBlock::maxTextBytes);
    EXPECT_EQ (DecodedTags::parse (Block().text ("title", longest).get()).getFirst (Field::title), longest);
}

TEST (DecodedTags, TheStreamReadsTheBlockBeforeTheFramesAndRefusesOneOverItsBound)
{
    const auto block = Block().text ("title", "Song").get();
    const auto output = makeTaggedOutput (block, (juce::uint32) block.getSize());
    juce::MemoryInputStream in (output, false);
    DecodedStream stream (in);

    ASSERT_TRUE (stream.readHeader());
    EXPECT_EQ (stream.header.sampleFormat, (juce::uint32) StreamHeader::int32);
    EXPECT_EQ (stream.tags.getFirst (Field::title), "Song");

    int samples[2] {};
    int* channels[] = { samples };
    // The -7 in samples[1] shows the frames begin right after the declared block.
    EXPECT_EQ (stream.readFrames (channels, 1, 0, 2), 2);
    EXPECT_EQ (samples[1], -7);

    // For "cut short", the declared length is the 15-byte title entry (1 + 1 + 5 + 4 + 4), but
    // only the frames' 8 bytes follow, so the input ends first.
    const std::pair<const char*, juce::MemoryBlock> refused[] = {
        { "over the bound", makeTaggedOutput (block, (juce::uint32) TagBlock::maxBlockBytes + 1) },
        { "cut short", makeTaggedOutput ({}, (juce::uint32) block.getSize()) },
    };

    for (const auto& [name, bytes] : refused)
    {
        juce::MemoryInputStream refusedIn (bytes, false);
        EXPECT_FALSE (DecodedStream (refusedIn).readHeader()) << name;
    }
}
