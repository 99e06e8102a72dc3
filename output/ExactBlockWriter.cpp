#include "output/ExactBlockWriter.h"

#if JUCE_USE_SSE_INTRINSICS
#include <emmintrin.h>
#endif

bool ExactBlockWriter::write (juce::AudioFormatWriter& writer, juce::AudioBuffer<float>& block, int numFrames)
{
    if (writer.isFloatingPoint())
        return writer.writeFromAudioSampleBuffer (block, 0, numFrames);

    auto* const* channels = reinterpret_cast<int* const*> (block.getArrayOfWritePointers());

    return writeSlices (writer, channels, block.getNumChannels(), numFrames, [] (int* samples, int length) {
        toIntegers (reinterpret_cast<const float*> (samples), samples, length);
    });
}

bool ExactBlockWriter::writeIntegers (juce::AudioFormatWriter& writer, int* const* channels, int numChannels, int numFrames)
{
    jassert (! writer.isFloatingPoint());
    return writeSlices (writer, channels, numChannels, numFrames, [] (int*, int) {});
}

template <typename MakeReady>
bool ExactBlockWriter::writeSlices (juce::AudioFormatWriter& writer, int* const* channels, int numChannels, int numFrames, MakeReady makeReady)
{
    std::vector<const int*> slice ((size_t) numChannels);

    // Handed over a slice at a time: the slice is still in the cache when the
    // writer reads it, and libvorbis, which moves everything it holds unencoded
    // after each packet it takes, is never given a whole block.
    for (int start = 0; start < numFrames; start += framesPerWrite)
    {
        const auto length = juce::jmin (framesPerWrite, numFrames - start);

        for (size_t channel = 0; channel < slice.size(); ++channel)
        {
            makeReady (channels[channel] + start, length);
            slice[channel] = channels[channel] + start;
        }

        if (! writer.write (slice.data(), length))
            return false;
    }

    return true;
}

void ExactBlockWriter::toIntegers (const float* source, int* destination, int numSamples)
{
    // Full scale saturates at the largest float below 2^31, which every output of
    // up to 24 bits writes as its own full scale.
    constexpr float scale = 2147483648.0f;
    constexpr float largestBelowScale = 2147483520.0f;
    int i = 0;

#if JUCE_USE_SSE_INTRINSICS
    // Four at a time: the compiler does not turn the loop below into vector
    // minimum and maximum instructions by itself, and this conversion is a
    // large part of the time a lossless output takes.
    const auto vectorScale = _mm_set1_ps (scale);
    const auto lowest = _mm_set1_ps (-scale);
    const auto highest = _mm_set1_ps (largestBelowScale);

    for (; i + 4 <= numSamples; i += 4)
    {
        const auto scaled = _mm_mul_ps (_mm_loadu_ps (source + i), vectorScale);
        const auto isNumber = _mm_castps_si128 (_mm_cmpord_ps (scaled, scaled));
        const auto clamped = _mm_min_ps (_mm_max_ps (scaled, lowest), highest);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination + i), _mm_and_si128 (_mm_cvttps_epi32 (clamped), isNumber));
    }
#endif

    for (; i < numSamples; ++i)
    {
        const auto scaled = source[i] * scale;
        const auto clamped = std::min (std::max (scaled, -scale), largestBelowScale);
        destination[i] = (int) (scaled == scaled ? clamped : 0.0f);
    }
}
