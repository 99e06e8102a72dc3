/*
 * Keeps one FNV-1a hash per span of frames, with channels interleaved and each sample masked.
 * add() carries the current span across calls, so block boundaries do not change the result.
 * findFirstDifference() walks both span lists in order.
 */
#include "conversion/SampleDigest.h"

namespace
{
    // 64-bit FNV-1a, a 32-bit sample at a time: cheap beside any encoder, and
    // order-dependent, so that swapped or shifted samples change it.
    constexpr juce::uint64 offsetBasis = 0xcbf29ce484222325ull;
    constexpr juce::uint64 prime = 0x100000001b3ull;
}

// For example, bitsKept 16 clears the low 16 bits (mask 0xFFFF0000); values below 8 are treated as
// 8, and 32 or more keep every bit.
SampleDigest::SampleDigest (int bitsKept)
    : mask (bitsKept >= 32 ? ~(juce::uint32) 0 : ~((((juce::uint32) 1) << (32 - juce::jlimit (8, 32, bitsKept))) - 1))
{
}

void SampleDigest::add (const int* const* channels, int numChannels, int numFrames)
{
    for (int start = 0; start < numFrames;)
    {
        // A new span opens whenever the running frame count reaches a multiple of spanFrames.
        if (frames % spanFrames == 0)
            spans.push_back (offsetBasis);

        // For example, with 4,000 frames already digested and 200 more arriving, 96 frames finish
        // the current span and the loop opens a new one for the other 104.
        const auto length = juce::jmin (numFrames - start, spanFrames - (int) (frames % spanFrames));
        auto digest = spans.back();

        for (int i = start; i < start + length; ++i)
            for (int channel = 0; channel < numChannels; ++channel)
                digest = (digest ^ ((juce::uint32) channels[channel][i] & mask)) * prime;

        spans.back() = digest;
        start += length;
        frames += length;
    }
}

juce::int64 SampleDigest::findFirstDifference (const SampleDigest& other) const
{
    const auto common = juce::jmin (spans.size(), other.spans.size());

    for (size_t span = 0; span < common; ++span)
        if (spans[span] != other.spans[span])
            return (juce::int64) span * spanFrames;

    // When every shared span agrees but the lengths differ, the difference is placed at the end of
    // the shorter digest.
    return frames == other.frames ? -1 : juce::jmin (frames, other.frames);
}
