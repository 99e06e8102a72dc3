#pragma once

#include "readers/CodedReader.h"

/** Reads 64-bit floating-point PCM, little-endian (WAV) or big-endian (AIFF-C
    "fl64"), which JUCE's readers refuse, as 32-bit floats.
*/
class Float64Reader : public CodedReader
{
public:
    Float64Reader (juce::InputStream* source, const SoundCoding& coding, juce::int64 frames);

private:
    void decodeBlock (const juce::uint8* bytes, int* frames) override;

    static constexpr int framesPerBlock = 1024;
    const bool isBigEndian;
};
