#include "readers/G711Reader.h"

G711Reader::G711Reader (juce::InputStream* source, const SoundCoding& coding, juce::int64 frames)
    : CodedReader (source, coding, frames, framesPerBlock * (int) coding.channels, framesPerBlock, 16)
{
    for (int code = 0; code < 256; ++code)
        samples[(size_t) code] = (coding.kind == SoundCoding::aLaw ? decodeALaw ((juce::uint8) code)
                                                                   : decodeMuLaw ((juce::uint8) code))
                               * 65536;
}

int G711Reader::decodeMuLaw (juce::uint8 code)
{
    // Codes are sent inverted; a segment's step doubles with each segment, and the bias of 0x84 centres them.
    const auto inverted = (juce::uint8) ~code;
    const auto magnitude = ((((inverted & 0x0f) << 3) + 0x84) << ((inverted & 0x70) >> 4)) - 0x84;
    return (inverted & 0x80) != 0 ? -magnitude : magnitude;
}

int G711Reader::decodeALaw (juce::uint8 code)
{
    // Even bits are sent inverted; segment 0 is linear, each later one doubles the step.
    const auto toggled = code ^ 0x55;
    const auto segment = (toggled & 0x70) >> 4;
    auto magnitude = ((toggled & 0x0f) << 4) + 8;

    if (segment > 0)
        magnitude = (magnitude + 0x100) << (segment - 1);

    return (toggled & 0x80) != 0 ? magnitude : -magnitude;
}

void G711Reader::decodeBlock (const juce::uint8* bytes, int* frames)
{
    for (int i = 0; i < blockFrames * (int) numChannels; ++i)
        frames[i] = samples[bytes[i]];
}
