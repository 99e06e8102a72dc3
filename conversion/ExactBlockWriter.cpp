#include "conversion/ExactBlockWriter.h"

bool ExactBlockWriter::write (juce::AudioFormatWriter& writer, juce::AudioBuffer<float>& block, int numFrames)
{
    if (writer.isFloatingPoint())
        return writer.writeFromAudioSampleBuffer (block, 0, numFrames);

    auto* const* channels = block.getArrayOfWritePointers();
    std::vector<const int*> slice ((size_t) block.getNumChannels());

    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        toIntegers (channels[channel], reinterpret_cast<int*> (channels[channel]), numFrames);

    // Handed over in slices, as JUCE's float path does: libvorbis moves everything
    // it holds unencoded after each packet it takes, so a whole block at once
    // would be copied over and over.
    for (int start = 0; start < numFrames; start += framesPerWrite)
    {
        for (size_t channel = 0; channel < slice.size(); ++channel)
            slice[channel] = reinterpret_cast<const int*> (channels[channel]) + start;

        if (! writer.write (slice.data(), juce::jmin (framesPerWrite, numFrames - start)))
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
