/*
 * Decodes WAV IMA ADPCM blocks one channel at a time. Each channel starts from the sample and step
 * index in its header. ChannelState then expands each 4-bit code into the next sample, scaled by
 * 65536 into the interleaved buffer.
 */
#include "readers/ImaAdpcmReader.h"

namespace
{
    constexpr int stepSizes[89] = {
        7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88, 97,
        107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658, 724, 796,
        876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428,
        4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350,
        22385, 24623, 27086, 29794, 32767
    };

    constexpr int indexChanges[8] = { -1, -1, -1, -1, 2, 4, 6, 8 };

    struct ChannelState
    {
        int sample = 0;
        int index = 0;

        int expand (int code)
        {
            const auto step = stepSizes[index];
            // The difference is the step times (magnitude bits + 0.5) / 4, built from shifts: step
            // 16 with code 5 gives 2 + 16 + 4 = 22, added because bit 8 is clear.
            auto difference = step >> 3;

            if ((code & 4) != 0) difference += step;
            if ((code & 2) != 0) difference += step >> 1;
            if ((code & 1) != 0) difference += step >> 2;

            sample = juce::jlimit (-32768, 32767, (code & 8) != 0 ? sample - difference : sample + difference);
            // Codes 0–3 move the index down by one and larger ones move it up by 2 to 8, kept
            // within the 89-entry table.
            index = juce::jlimit (0, 88, index + indexChanges[code & 7]);
            return sample;
        }
    };
}

ImaAdpcmReader::ImaAdpcmReader (juce::InputStream* source, const SoundCoding& coding, juce::int64 frames)
    : CodedReader (source, coding, frames, coding.blockBytes, coding.framesPerBlock, 16)
{
}

int ImaAdpcmReader::getFramesIn (int numBytes, unsigned int channels)
{
    const auto groupBytes = 4 * (int) channels;
    // The header group holds one frame and each further group holds 8. A 2048-byte stereo block
    // gives 1 + (2040 / 8) × 8 = 2041 frames; a partial group at the end is dropped.
    return numBytes < groupBytes ? 0 : 1 + (numBytes - groupBytes) / groupBytes * 8;
}

void ImaAdpcmReader::decodeBlock (const juce::uint8* bytes, int* frames)
{
    const auto channels = (int) numChannels;

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* header = bytes + 4 * channel;
        ChannelState state;
        state.sample = (juce::int16) juce::ByteOrder::littleEndianShort (header);

        // A step index out of the table is taken as 0, as sox takes it.
        state.index = header[2] <= 88 ? header[2] : 0;
        frames[channel] = state.sample * 65536;

        for (int frame = 1, group = 1; frame < blockFrames; ++group)
        {
            // Group g of channel c starts at byte 4 × (channels × g + c), the header being group
            // 0.
            const auto* codes = bytes + 4 * (channels * group + channel);

            for (int i = 0; i < 8 && frame < blockFrames; ++i, ++frame)
                frames[frame * channels + channel] = state.expand ((codes[i / 2] >> (4 * (i & 1))) & 15) * 65536;
        }
    }
}
