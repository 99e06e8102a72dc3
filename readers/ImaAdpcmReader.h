#pragma once

#include "readers/CodedReader.h"

/** Reads 4-bit IMA ADPCM as WAV holds it (format tag 0x11), as 16-bit samples.

    A block starts with each channel's first sample and step index (4 bytes),
    then holds 4 bytes per channel in turn, 8 samples each, low nibble first.
    Samples are expanded with the shifts and additions of the IMA's reference
    decoder, which the encoders model when they choose each code.
*/
class ImaAdpcmReader : public CodedReader
{
public:
    ImaAdpcmReader (juce::InputStream* source, const SoundCoding& coding, juce::int64 frames);

    /** The frames that numBytes of a block hold whole, for the number of channels. */
    static int getFramesIn (int numBytes, unsigned int channels);

private:
    void decodeBlock (const juce::uint8* bytes, int* frames) override;
};
