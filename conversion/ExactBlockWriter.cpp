#include "conversion/ExactBlockWriter.h"

bool ExactBlockWriter::write (juce::AudioFormatWriter& writer, juce::AudioBuffer<float>& block, int numFrames)
{
    if (writer.isFloatingPoint())
        return writer.writeFromAudioSampleBuffer (block, 0, numFrames);

    auto* const* channels = block.getArrayOfWritePointers();

    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        toIntegers (channels[channel], reinterpret_cast<int*> (channels[channel]), numFrames);

    return writer.write (const_cast<const int**> (reinterpret_cast<int* const*> (channels)), numFrames);
}

void ExactBlockWriter::toIntegers (const float* source, int* destination, int numSamples)
{
    constexpr float scale = 2147483648.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto scaled = source[i] * scale;

        destination[i] = scaled >= scale   ? std::numeric_limits<int>::max()
                       : scaled >= -scale  ? (int) scaled
                       : scaled < -scale   ? std::numeric_limits<int>::min()
                                           : 0;
    }
}
