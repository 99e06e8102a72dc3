#pragma once

#include "readers/DecodesTo16Bits.h"

#include <juce_audio_formats/juce_audio_formats.h>

struct mpg123_handle_struct;

/** Reads MPEG audio (Layer I, II and III of MPEG-1, 2 and 2.5) with libmpg123,
    as 32-bit floats, or as 16-bit integers for a 16-bit output, straight from
    a JUCE stream.

    Gapless: the encoder delay and padding a LAME or Info frame records are left
    out, so a file decodes to the length of the sound it was made from. The
    length is libmpg123's: exact when an Info frame gives the frame count,
    otherwise estimated from the stream's size (the input screening then
    counts the frames itself).
*/
class Mpg123Reader : public juce::AudioFormatReader,
                     public DecodesTo16Bits
{
public:
    /** The reader takes the stream, which it deletes; check isOk() after construction. */
    explicit Mpg123Reader (juce::InputStream* source);
    ~Mpg123Reader() override;

    bool isOk() const noexcept { return handle != nullptr; }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    /** Opens the stream again from its start for libmpg123's 16-bit output,
        which costs it the same as its floats.
    */
    bool decodeTo16Bits() override;

private:
    bool open();
    bool decodeNextFrame();
    void copyChannel (int* destination, int channel, int frames) const;
    void seekTo (juce::int64 frame);

    mpg123_handle_struct* handle = nullptr;
    juce::int64 position = 0;               // the frame the next decoded sample belongs to
    const unsigned char* decoded = nullptr; // the rest of libmpg123's last decoded frame, interleaved
    int decodedFrames = 0;
    int encoding; // libmpg123's: 32-bit floats or signed 16-bit integers

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Mpg123Reader)
};
