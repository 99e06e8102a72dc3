#pragma once

#include "protocol/StreamHeader.h"
#include "tags/TagSet.h"

#include <juce_core/juce_core.h>

/** What the decoding helper writes, read back from a stream of bytes: its
    header (protocol/StreamHeader.h), checked against the bounds every input
    keeps, with the tags it may carry (DecodedTags), then its interleaved frames, handed out a channel per buffer. It
    trusts nothing it reads, so it can be fed any bytes (the fuzzer does).
*/
class DecodedStream
{
public:
    explicit DecodedStream (juce::InputStream& sourceOfBytes);

    /** Reads and checks the header; false when it is missing or out of bounds. */
    bool readHeader();

    /** Reads up to numFrames frames into the channels of destSamples from
        startOffset (32-bit integers, or floats in their place), the second
        channel repeating a mono stream's; returns the frames read, fewer only
        where the bytes end.
    */
    int readFrames (int* const* destSamples, int numDestChannels, int startOffset, int numFrames);

    /** Reads and drops up to numFrames frames; returns how many there were. */
    juce::int64 skipFrames (juce::int64 numFrames);

    /** Its sample format without the tag block's flag. */
    StreamHeader header;
    juce::String codec, container;

    /** The tags sent ahead of the sound; empty when there were none. */
    TagSet tags;

    /** The most frames a header may promise: a day at the highest rate. */
    static constexpr juce::int64 maxFrames = StreamHeader::maxFrames;

    /** The frames of a header whose length comes at the end, in the ended notice. */
    static constexpr juce::int64 unknownFrames = -1;

private:
    bool readName (juce::String& name);
    bool readTags();
    int readWholeFrames (int numFrames);

    juce::InputStream& source;
    juce::HeapBlock<juce::uint32> interleaved;
    int interleavedCapacity = 0;
};
