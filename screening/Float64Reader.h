#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Reads little-endian 64-bit floating-point PCM, which JUCE's WAV reader
    refuses, as 32-bit floats: interleaved frames from a place in the stream that
    the input screening found, with the layout it checked.
*/
class Float64Reader : public juce::AudioFormatReader
{
public:
    Float64Reader (juce::InputStream* source, double rate, unsigned int channels, juce::int64 dataStart, juce::int64 frames);

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    static constexpr int bytesPerRead = 8192;
    juce::int64 dataStart = 0;
    juce::HeapBlock<char> bytes { (size_t) bytesPerRead };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Float64Reader)
};
