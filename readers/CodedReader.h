#pragma once

#include "readers/SoundCoding.h"

/** What the application's own decoders share: the sound data read a block at a
    time, each block decoded whole into interleaved samples, and the frames asked
    for copied out of the last block decoded. A decoder only decodes a block.

    Samples are 32-bit integers, left-aligned as JUCE's readers give them, or
    floats when usesFloatingPointData is set.
*/
class CodedReader : public juce::AudioFormatReader
{
public:
    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

protected:
    CodedReader (juce::InputStream* source, const SoundCoding& coding, juce::int64 frames,
                 int bytesPerBlock, int framesPerBlock, unsigned int bits);

    /** Decodes the bytes of one block (zeros where the file ended) into
        framesPerBlock interleaved frames.
    */
    virtual void decodeBlock (const juce::uint8* bytes, int* frames) = 0;

    const int blockBytes, blockFrames;

private:
    void loadBlock (juce::int64 block);

    juce::int64 dataStart = 0;
    juce::int64 decodedBlock = -1;
    juce::HeapBlock<juce::uint8> blockData;
    juce::HeapBlock<int> decodedFrames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CodedReader)
};
