#include "conversion/ExactBlockWriter.h"

bool ExactBlockWriter::write (juce::AudioFormatWriter& writer, juce::AudioBuffer<float>& block, int numFrames)
{
    if (writer.isFloatingPoint())
        return writer.writeFromAudioSampleBuffer (block, 0, numFrames);

    auto* const* channels = block.getArrayOfWritePointers();
    std::vector<const int*> slice ((size_t) block.getNumChannels());

    // Turned into integers and handed over a slice at a time: the slice is still
    // in the cache when the writer reads it, and libvorbis, which moves everything
    // it holds unencoded after each packet it takes, is never given a whole block.
    for (int start = 0; start < numFrames; start += framesPerWrite)
    {
        const auto length = juce::jmin (framesPerWrite, numFrames - start);

        for (size_t channel = 0; channel < slice.size(); ++channel)
        {
            auto* samples = channels[channel] + start;
            toIntegers (samples, reinterpret_cast<int*> (samples), length);
            slice[channel] = reinterpret_cast<const int*> (samples);
        }

        if (! writer.write (slice.data(), length))
            return false;
    }

    return true;
}

void ExactBlockWriter::toIntegers (const float* source, int* destination, int numSamples)
{
    // Written so that the compiler turns it into vector instructions. Full scale
    // saturates at the largest float below 2^31, which every output of up to 24
    // bits writes as its own full scale.
    constexpr float scale = 2147483648.0f;
    constexpr float largestBelowScale = 2147483520.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto scaled = source[i] * scale;
        const auto clamped = std::min (std::max (scaled, -scale), largestBelowScale);
        destination[i] = (int) (scaled == scaled ? clamped : 0.0f);
    }
}
