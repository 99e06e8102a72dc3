/*
 * Tests that DecodedStream reads a helper's output: a magic, four 32-bit header fields (rate,
 * channels, format, depth), a 64-bit frame count, two length-prefixed names (codec, then
 * container), then interleaved 32-bit samples. makeOutput builds these bytes, and readsHeader runs
 * readHeader over them. The first test checks that each out-of-bounds header is refused. The
 * second checks that frames are dealt to channels, with mono copied to both. The third checks that
 * a partial last frame is dropped.
 */
#include "decoding_client/DecodedStream.h"

#include <gtest/gtest.h>

namespace
{
    /** A helper's output: the header's fields, then the sample bytes. */
    juce::MemoryBlock makeOutput (juce::uint32 rate, juce::uint32 channels, juce::uint32 format, juce::uint32 depth,
                                  juce::int64 frames, const juce::String& codec = "flac", const std::vector<int>& samples = {})
    {
        // JUCE's writeInt and writeInt64 write little-endian, so the reader must read the same
        // order.
        juce::MemoryOutputStream out;
        out.write (StreamHeader::magic, StreamHeader::magicBytes);

        for (const auto value : { rate, channels, format, depth })
            out.writeInt ((int) value);

        out.writeInt64 (frames);

        // The codec's name, then a fixed container "ogg", each as a one-byte length followed by
        // its UTF-8 bytes with no terminator.
        for (const auto& name : { codec, juce::String ("ogg") })
        {
            out.writeByte ((char) name.getNumBytesAsUTF8());
            out.write (name.toRawUTF8(), name.getNumBytesAsUTF8());
        }

        for (const auto sample : samples)
            out.writeInt (sample);

        return out.getMemoryBlock();
    }

    bool readsHeader (const juce::MemoryBlock& bytes)
    {
        juce::MemoryInputStream in (bytes, false);
        return DecodedStream (in).readHeader();
    }
}

TEST (DecodedStream, RefusesHeadersOutOfBounds)
{
    auto badMagic = makeOutput (44100, 2, 1, 16, 10);
    // Only the first magic byte changes, so every later field stays valid.
    static_cast<char*> (badMagic.getData())[0] = 'x';
    auto cutShort = makeOutput (44100, 2, 1, 16, 10);
    // With no samples, the last bytes are "ogg"; dropping two leaves "o", so the input ends inside
    // the header.
    cutShort.setSize (cutShort.getSize() - 2);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "bad magic", badMagic },
        { "cut short", cutShort },
        { "no rate", makeOutput (0, 2, 1, 16, 10) },
        { "rate too high", makeOutput (800000, 2, 1, 16, 10) },
        { "no channels", makeOutput (44100, 0, 1, 16, 10) },
        { "three channels", makeOutput (44100, 3, 1, 16, 10) },
        { "unknown format", makeOutput (44100, 2, 3, 16, 10) },
        { "depth 0", makeOutput (44100, 2, 1, 0, 10) },
        { "depth 33", makeOutput (44100, 2, 1, 33, 10) },
        { "negative frames", makeOutput (44100, 2, 1, 16, -2) },
        { "too many frames", makeOutput (44100, 2, 1, 16, DecodedStream::maxFrames + 1) },
        { "name too long", makeOutput (44100, 2, 1, 16, 10, juce::String::repeatedString ("a", 64)) },
    };

    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE (readsHeader (bytes)) << name;

    // A 63-byte name is read while the 64-byte case above is refused, so the bound falls between
    // them.
    EXPECT_TRUE (readsHeader (makeOutput (44100, 2, 1, 16, 10, juce::String::repeatedString ("a", 63))));
}

TEST (DecodedStream, DealsFramesToChannelsAndRepeatsMono)
{
    // Extremes of int pass through unchanged even though the depth field says 24.
    const std::vector<int> samples { 1, -2, 0x7fffffff, (int) 0x80000000, 5 };
    const auto bytes = makeOutput (48000, 1, 1, 24, 5, "alac", samples);
    juce::MemoryInputStream in (bytes, false);
    DecodedStream stream (in);
    ASSERT_TRUE (stream.readHeader());
    EXPECT_EQ (stream.codec, "alac");
    EXPECT_EQ (stream.container, "ogg");
    EXPECT_EQ (stream.header.frames, 5);

    int left[8] {}, right[8] {};
    int* channels[] = { left, right };
    // The skipped frame is the sample 1.
    EXPECT_EQ (stream.skipFrames (1), 1);
    // Writing starts at offset 1 and asks for 8 frames, but only 4 remain, so 4 come back in
    // left[1..4] and right[1..4].
    EXPECT_EQ (stream.readFrames (channels, 2, 1, 8), 4);

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (left[i + 1], samples[(size_t) i + 1]);
        EXPECT_EQ (right[i + 1], samples[(size_t) i + 1]);
    }

    // All 5 frames are used, so a further read gives 0.
    EXPECT_EQ (stream.readFrames (channels, 2, 0, 8), 0);
}

TEST (DecodedStream, DropsAFrameCutShort)
{
    // Two whole stereo frames and half of a third.
    const auto bytes = makeOutput (44100, 2, 2, 32, 3, "opus", { 1, 2, 3, 4, 5 });
    juce::MemoryInputStream in (bytes, false);
    DecodedStream stream (in);
    ASSERT_TRUE (stream.readHeader());

    int left[4] {}, right[4] {};
    int* channels[] = { left, right };
    // Five samples in stereo are (1,2), (3,4) and a lone 5, so only 2 frames come back; right[1]
    // is the second frame's 4.
    EXPECT_EQ (stream.readFrames (channels, 2, 0, 3), 2);
    EXPECT_EQ (right[1], 4);
}
