#include "readers/MsAdpcmReader.h"

namespace
{
    constexpr int adaptation[16] = { 230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230 };

    // Beyond this the next step would overflow; no real coder gets near it.
    constexpr int largestStep = std::numeric_limits<int>::max() / 768;

    struct ChannelState
    {
        int first = 0, second = 0; // the coefficients
        int delta = 0, sample1 = 0, sample2 = 0;

        int expand (int code)
        {
            const auto sum = (juce::int64) sample1 * first + (juce::int64) sample2 * second;
            const auto prediction = sum / 256 + ((code ^ 8) - 8) * (juce::int64) delta;
            sample2 = sample1;
            sample1 = (int) juce::jlimit ((juce::int64) -32768, (juce::int64) 32767, prediction);

            // A step below 16 becomes 16, so that a negative one (a header may hold
            // one) rounds down as well as towards zero.
            delta = juce::jlimit (16, largestStep, (adaptation[code] * delta) >> 8);
            return sample1;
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
    const auto frameCount = blockFrames;
    const auto* codes = bytes + 7 * channels;

    const auto start = [&] (int channel) {
        const auto readShort = [&] (int field) { return (int) (juce::int16) juce::ByteOrder::littleEndianShort (bytes + channels * (1 + 2 * field) + 2 * channel); };

        // A predictor index out of the table is taken as 0, as sox takes it.
        const auto& pair = coefficients[bytes[channel] < coefficients.size() ? bytes[channel] : 0];
        ChannelState state { pair.first, pair.second, readShort (0), readShort (1), readShort (2) };
        frames[channel] = state.sample2 * 65536;
        frames[channels + channel] = state.sample1 * 65536;
        return state;
    };

    // Two channels at a time, their states kept in registers: each sample waits
    // for the one before it, and two such chains run side by side.
    for (int channel = 0; channel < channels; channel += 2)
    {
        const auto isPair = channel + 1 < channels;
        auto first = start (channel);
        auto second = isPair ? start (channel + 1) : first;
        auto* out = frames + 2 * channels + channel;

        for (int frame = 2, i = channel; frame < frameCount; ++frame, i += channels, out += channels)
        {
            out[0] = first.expand ((codes[i / 2] >> (4 - 4 * (i & 1))) & 15) * 65536;

            if (isPair)
                out[1] = second.expand ((codes[(i + 1) / 2] >> (4 * (i & 1))) & 15) * 65536;
        }
    }
}
