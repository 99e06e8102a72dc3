/*
 * Parses the helper's output in two stages. readHeader takes a fixed part, two names each behind a
 * length byte, and an optional tag block, then checks every field against its bounds. After that,
 * readFrames and skipFrames pull whole interleaved 32-bit frames through one buffer that is kept
 * across calls and only grows. readHeader must succeed first, because a frame's size comes from
 * header.channels.
 */
#include "decoding_client/DecodedStream.h"
#include "decoding_client/DecodedTags.h"
#include "protocol/TagBlock.h"
#include "readers/SoundLimits.h"

DecodedStream::DecodedStream (juce::InputStream& sourceOfBytes)
    : source (sourceOfBytes)
{
}

bool DecodedStream::readHeader()
{
    char fixed[StreamHeader::fixedBytes];

    // A short read or a wrong magic ends the header at once, before any field is taken.
    if (source.read (fixed, (int) sizeof (fixed)) != (int) sizeof (fixed)
        || std::memcmp (fixed, StreamHeader::magic, StreamHeader::magicBytes) != 0)
        return false;

    // Every field is little-endian at a fixed offset; frames is the one 64-bit field.
    header.sampleRate = juce::ByteOrder::littleEndianInt (fixed + 8);
    header.channels = juce::ByteOrder::littleEndianInt (fixed + 12);
    header.sampleFormat = juce::ByteOrder::littleEndianInt (fixed + 16);
    header.depth = juce::ByteOrder::littleEndianInt (fixed + 20);
    header.frames = (juce::int64) juce::ByteOrder::littleEndianInt64 (fixed + 24);

    // The names and tags are read before the range checks because readTags clears the tag flag
    // from sampleFormat. Only then can the format be compared with int32 and float32. The && stops
    // at the first read that fails.
    return readName (codec) && readName (container) && readTags()
        && header.sampleRate >= SoundLimits::minSampleRate && header.sampleRate <= SoundLimits::maxSampleRate
        && (header.channels == 1 || header.channels == 2)
        && (header.sampleFormat == StreamHeader::int32 || header.sampleFormat == StreamHeader::float32)
        && header.depth >= 8 && header.depth <= 32
        && header.frames >= unknownFrames && header.frames <= maxFrames;
}

bool DecodedStream::readName (juce::String& name)
{
    char bytes[StreamHeader::maxNameBytes];
    // The cast to an unsigned byte keeps the length within 0 to 255, so it is never negative.
    const auto length = (int) (juce::uint8) source.readByte();

    if (length > StreamHeader::maxNameBytes || source.read (bytes, length) != length)
        return false;

    name = juce::String::fromUTF8 (bytes, length);
    return true;
}

bool DecodedStream::readTags()
{
    // The flag bit in sampleFormat says whether a tag block follows; without it, no bytes are
    // taken.
    if ((header.sampleFormat & TagBlock::flag) == 0)
        return true;

    header.sampleFormat &= ~TagBlock::flag;

    juce::uint32 length = 0;

    if (source.read (&length, 4) != 4)
        return false;

    // The length is sent little-endian, so it is swapped only on a big-endian host.
    length = juce::ByteOrder::swapIfBigEndian (length);
    juce::MemoryBlock block;

    // A block over the bound is refused before anything of it is held.
    if (length > TagBlock::maxBlockBytes || (juce::uint32) source.readIntoMemoryBlock (block, length) != length)
        return false;

    // A malformed block does not fail the header: parse marks the set unreadable and the sound is
    // still read.
    tags = DecodedTags::parse (block);
    return true;
}

namespace
{
    /** One channel of frames of little-endian words, stride words apart. A
        constant stride is what lets the compiler make vector code of it.
    */
    template <int stride>
    void takeChannel (const juce::uint32* from, int* to, int numFrames)
    {
        // from already points at its channel's word in the first frame. A stride of 2 then takes
        // every other word of a stereo stream.
        for (int i = 0; i < numFrames; ++i)
            to[i] = (int) juce::ByteOrder::swapIfBigEndian (from[stride * i]);
    }
}

int DecodedStream::readWholeFrames (int numFrames)
{
    // A stereo frame is 8 bytes, so 4096 frames need 32768 bytes.
    const auto frameBytes = (int) header.channels * 4;
    const auto wanted = numFrames * frameBytes;

    if (wanted > interleavedCapacity)
    {
        // The capacity is counted in bytes and the buffer in words, so the byte count is divided
        // by the word size when reallocating.
        interleaved.realloc ((size_t) wanted / sizeof (juce::uint32));
        interleavedCapacity = wanted;
    }

    // Another process's output comes in pieces: read until the frames are
    // whole or the bytes end, where a frame read in part is dropped.
    auto filled = 0;

    auto* bytes = reinterpret_cast<char*> (interleaved.get());

    for (int got; filled < wanted && (got = source.read (bytes + filled, wanted - filled)) > 0;)
        filled += got;

    // A frame read in part is dropped with its bytes. For example, 20 bytes of stereo give 2
    // frames, and the next read starts after the 4 bytes left over.
    return filled / frameBytes;
}

int DecodedStream::readFrames (int* const* destSamples, int numDestChannels, int startOffset, int numFrames)
{
    const auto frames = readWholeFrames (numFrames);
    const auto channels = (int) header.channels;

    for (int channel = 0; channel < numDestChannels; ++channel)
    {
        // A null buffer still has its frames consumed; they are only not copied.
        if (destSamples[channel] == nullptr)
            continue;

        // Clamping the channel makes a mono stream repeat word 0 into every destination channel.
        // Any destination channel past the stream's last reads that last channel.
        const auto* from = interleaved.get() + juce::jmin (channel, channels - 1);
        auto* to = destSamples[channel] + startOffset;

        if (channels == 2)
            takeChannel<2> (from, to, frames);
        else
            takeChannel<1> (from, to, frames);
    }

    return frames;
}

juce::int64 DecodedStream::skipFrames (juce::int64 numFrames)
{
    // Skipping in pieces keeps the buffer at no more than 4096 frames, however far the skip goes.
    constexpr int piece = 4096;
    juce::int64 skipped = 0;

    while (skipped < numFrames)
    {
        const auto wanted = (int) juce::jmin ((juce::int64) piece, numFrames - skipped);
        const auto got = readWholeFrames (wanted);
        skipped += got;

        // Fewer frames than asked means the bytes ended, so skipFrames returns less than
        // numFrames.
        if (got < wanted)
            break;
    }

    return skipped;
}
