/*
 * Decodes Microsoft ADPCM blocks: a header per channel (predictor index, step, two seed samples),
 * then 4-bit codes two to a byte. decodeBlock writes the seeds as the first two frames and expands
 * each later code through a ChannelState made anew for every block.
 */
#include "screening/MsAdpcmReader.h"

namespace
{
    // The step's scale after each code, in 256ths: small codes shrink it, and code 8 (the largest,
    // -8) multiplies it by 3.
    constexpr int adaptation[16] = { 230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230 };

    // Beyond this the next step would overflow; no real coder gets near it.
    constexpr juce::int64 largestStep = std::numeric_limits<int>::max() / 768;

    struct ChannelState
    {
        juce::int64 first = 0, second = 0;     // the coefficients
        juce::int64 delta = 0, sample1 = 0, sample2 = 0;

        int expand (int code)
        {
            // The code is a signed 4-bit number (15 is -1). It is multiplied by the step and added
            // to a prediction from the last two samples, whose coefficients are in 256ths.
            const auto prediction = (sample1 * first + sample2 * second) / 256 + (code >= 8 ? code - 16 : code) * delta;
            sample2 = sample1;
            sample1 = juce::jlimit ((juce::int64) -32768, (juce::int64) 32767, prediction);
            delta = juce::jlimit ((juce::int64) 16, largestStep, adaptation[code] * delta / 256);
            return (int) sample1;
        }
    };
}

MsAdpcmReader::MsAdpcmReader (juce::InputStream* source, const SoundCoding& coding, juce::int64 frames)
    : CodedReader (source, coding, frames, coding.blockBytes, coding.framesPerBlock, 16),
      coefficients (coding.coefficients)
{
}

int MsAdpcmReader::getFramesIn (int numBytes, unsigned int channels)
{
    const auto headerBytes = 7 * (int) channels;
    return numBytes < headerBytes ? 0 : 2 + (numBytes - headerBytes) * 2 / (int) channels;
}

void MsAdpcmReader::decodeBlock (const juce::uint8* bytes, int* frames)
{
    const auto channels = (int) numChannels;
    std::vector<ChannelState> states ((size_t) channels);

    for (int channel = 0; channel < channels; ++channel)
    {
        auto& state = states[(size_t) channel];
        // Field 0 is the step, 1 the newer seed and 2 the older, each a 16-bit value per channel
        // after all channels' predictor bytes.
        const auto readShort = [&] (int field) { return (juce::int64) (juce::int16) juce::ByteOrder::littleEndianShort (bytes + channels * (1 + 2 * field) + 2 * channel); };

        // A predictor index out of the table is taken as 0, as sox takes it.
        const auto predictor = bytes[channel] < coefficients.size() ? bytes[channel] : 0;
        state.first = coefficients[predictor].first;
        state.second = coefficients[predictor].second;
        state.delta = readShort (0);
        state.sample1 = readShort (1);
        state.sample2 = readShort (2);

        frames[channel] = (int) state.sample2 * 65536;
        frames[channels + channel] = (int) state.sample1 * 65536;
    }

    const auto* codes = bytes + 7 * channels;

    for (int i = 0; i < (blockFrames - 2) * channels; ++i)
    {
        // Codes go high nibble first to consecutive channels, so a stereo byte holds one left and
        // one right code.
        const auto byte = codes[i / 2];
        frames[2 * channels + i] = states[(size_t) (i % channels)].expand ((i & 1) == 0 ? byte >> 4 : byte & 15) * 65536;
    }
}
