/*
 * Decodes 64-bit float PCM in blocks of 1024 frames: each sample's 8 bytes are read in the file's
 * byte order, reinterpreted as a double, clamped, and stored as a float's bits in the int buffer
 * that CodedReader copies out.
 */
#include "readers/Float64Reader.h"

Float64Reader::Float64Reader (juce::InputStream* source, const SoundCoding& coding, juce::int64 frames)
    : CodedReader (source, coding, frames, framesPerBlock * (int) coding.channels * 8, framesPerBlock, 64),
      isBigEndian (coding.isBigEndian)
{
    usesFloatingPointData = true;
}

void Float64Reader::decodeBlock (const juce::uint8* bytes, int* frames)
{
    for (int i = 0; i < blockFrames * (int) numChannels; ++i)
    {
        const auto* data = bytes + 8 * i;
        const auto bits = isBigEndian ? juce::ByteOrder::bigEndianInt64 (data) : juce::ByteOrder::littleEndianInt64 (data);
        double value;
        std::memcpy (&value, &bits, sizeof (value));

        // Clamped while still a double: one beyond a float's range has no conversion.
        const auto sample = (float) juce::jlimit (-1.0, 1.0, value);
        std::memcpy (frames + i, &sample, sizeof (sample));
    }
}
