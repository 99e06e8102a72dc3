#pragma once

#include "readers/CodedReader.h"

/** Reads G.711 µ-law or A-law (WAV format tags 7 and 6, AIFF-C "ulaw" and
    "alaw"), one byte per sample, as the 16-bit samples the codes stand for.
*/
class G711Reader : public CodedReader
{
public:
    G711Reader (juce::InputStream* source, const SoundCoding& coding, juce::int64 frames);

    /** The 16-bit sample of a code, as ITU-T G.711 defines it. */
    static int decodeMuLaw (juce::uint8 code);
    static int decodeALaw (juce::uint8 code);

private:
    void decodeBlock (const juce::uint8* bytes, int* frames) override;

    static constexpr int framesPerBlock = 4096;
    std::array<int, 256> samples {};
};
