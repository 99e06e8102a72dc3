/*
 * Checks ExactBlockWriter::toIntegers, which turns float samples into 32-bit integers by scaling
 * by 2^31, saturating values out of range and mapping NaN to zero. One test rotates a table of
 * edge cases through runs of every short length. The other feeds every 16-bit sample and a sweep
 * of 24-bit ones, in the float form readers give them, and expects the integers back unchanged.
 */
#include "output/ExactBlockWriter.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    // What 1.0, anything larger and positive infinity saturate to, as the cases below expect: 128
    // short of 2^31.
    constexpr int largestBelowFullScale = 2147483520;

    struct IntegerCase
    {
        float sample;
        int expected;
    };

    // Worked: 0.5 × 2^31 = 2^30; 12345/32768 × 2^31 = 12345 × 2^16; -1/8388608 is -2^-23, which
    // gives -2^8 = -256.
    const IntegerCase integerCases[] = {
        { 0.0f, 0 },
        { 0.5f, 1 << 30 },
        { -0.5f, -(1 << 30) },
        { -1.0f, std::numeric_limits<int>::min() },
        { 1.0f, largestBelowFullScale },
        { 3.0f, largestBelowFullScale },
        { -3.0f, std::numeric_limits<int>::min() },
        { std::numeric_limits<float>::infinity(), largestBelowFullScale },
        { -std::numeric_limits<float>::infinity(), std::numeric_limits<int>::min() },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
        { 12345.0f / 32768.0f, 12345 << 16 },
        { -1.0f / 8388608.0f, -256 },
    };
}

// Every case at every position of runs of 1 to 13 samples, so that each is met
// both four at a time and in the remainder.
TEST (ExactBlockWriter, IntegersAreScaledBy2To31SaturatedAndNotANumberIsZero)
{
    constexpr int numCases = (int) std::size (integerCases);

    for (int length = 1; length <= 13; ++length)
    {
        for (int shift = 0; shift < numCases; ++shift)
        {
            std::vector<float> samples ((size_t) length);
            // Filled with 7, which no case expects, so a slot the writer leaves untouched fails
            // rather than passing as the NaN case's 0.
            std::vector<int> integers ((size_t) length, 7);

            for (int i = 0; i < length; ++i)
                samples[(size_t) i] = integerCases[(i + shift) % numCases].sample;

            ExactBlockWriter::toIntegers (samples.data(), integers.data(), length);

            for (int i = 0; i < length; ++i)
            {
                const auto& expected = integerCases[(i + shift) % numCases];
                EXPECT_EQ (integers[(size_t) i], expected.expected) << "sample " << expected.sample << " at " << i << " of " << length;
            }
        }
    }
}

// What JUCE's readers make of 16- and 24-bit samples comes back as it was read.
TEST (ExactBlockWriter, EveryReaderSampleOf16And24BitsComesBackExactly)
{
    for (const int bits : { 16, 24 })
    {
        const int shift = 32 - bits;
        std::vector<float> samples;
        std::vector<int> read;

        for (int value = -(1 << (bits - 1)); value < (1 << (bits - 1)); value += bits == 16 ? 1 : 97)
        {
            read.push_back (value * (1 << shift));
            samples.push_back ((float) read.back() / 2147483648.0f);
        }

        std::vector<int> integers (samples.size());
        ExactBlockWriter::toIntegers (samples.data(), integers.data(), (int) samples.size());
        EXPECT_EQ (integers, read) << bits << " bits";
    }
}
