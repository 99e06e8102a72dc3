#pragma once

#include "readers/CodedReader.h"

/** Reads Microsoft ADPCM (WAV format tag 2) as 16-bit samples.

    A block starts with each channel's predictor index, step (delta) and last
    two samples, then holds a nibble per sample, high nibble first, channels in
    turn. Predictions use the file's coefficient table, with the integer
    division of Microsoft's own decoder.
*/
class MsAdpcmReader : public CodedReader
{
public:
    MsAdpcmReader (juce::InputStream* source, const SoundCoding& coding, juce::int64 frames);

    /** The frames that numBytes of a block hold whole, for the number of channels. */
    static int getFramesIn (int numBytes, unsigned int channels);

private:
    void decodeBlock (const juce::uint8* bytes, int* frames) override;

    const std::vector<std::pair<int, int>> coefficients;
};
