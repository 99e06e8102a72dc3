/*
 * Serves the decoders' reads a block at a time: readSamples splits each request at block
 * boundaries, loadBlock reads and decodes the block holding each piece, and the samples are copied
 * out channel by channel. Because only the last decoded block is kept, sequential reads decode
 * each block once.
 */
#include "readers/CodedReader.h"

CodedReader::CodedReader (juce::InputStream* source, const SoundCoding& coding, juce::int64 frames,
                          int bytesPerBlock, int framesPerBlock, unsigned int bits)
    : juce::AudioFormatReader (source, coding.isBigEndian ? "AIFF file" : "WAV file"),
      blockBytes (bytesPerBlock),
      blockFrames (framesPerBlock),
      dataStart (coding.dataStart),
      blockData ((size_t) bytesPerBlock),
      decodedFrames ((size_t) framesPerBlock * coding.channels)
{
    sampleRate = coding.rate;
    bitsPerSample = bits;
    numChannels = coding.channels;
    lengthInSamples = frames;
}

bool CodedReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                               juce::int64 startSampleInFile, int numSamples)
{
    clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer,
                                       startSampleInFile, numSamples, lengthInSamples);

    const auto channels = (int) numChannels;

    while (numSamples > 0)
    {
        // With 1024 frames per block, sample 2500 lies in block 2 at offset 452, and at most 572
        // frames come from that block before the loop moves on.
        const auto block = startSampleInFile / blockFrames;
        loadBlock (block);

        const auto first = (int) (startSampleInFile - block * blockFrames);
        const auto count = juce::jmin (numSamples, blockFrames - first);

        for (int channel = 0; channel < numDestChannels; ++channel)
        {
            if (auto* dest = destSamples[channel])
            {
                dest += startOffsetInDestBuffer;

                // Destination channels beyond the file's channels get silence, and null
                // destinations are skipped.
                if (channel >= channels)
                    std::fill (dest, dest + count, 0);
                else
                    for (int i = 0; i < count; ++i)
                        dest[i] = decodedFrames[(first + i) * channels + channel];
            }
        }

        startSampleInFile += count;
        startOffsetInDestBuffer += count;
        numSamples -= count;
    }

    return true;
}

void CodedReader::loadBlock (juce::int64 block)
{
    // Reading within the block already decoded, as successive small reads do, skips the seek and
    // the decode.
    if (block == decodedBlock)
        return;

    // Bytes the file no longer holds (it may have been cut since it was screened) are taken as zeros.
    input->setPosition (dataStart + block * blockBytes);
    // A failed read's negative count is taken as zero, so the whole block becomes zeros.
    const auto bytesRead = juce::jmax (0, input->read (blockData, blockBytes));
    std::fill (blockData + bytesRead, blockData + blockBytes, (juce::uint8) 0);

    decodeBlock (blockData, decodedFrames);
    decodedBlock = block;
}
