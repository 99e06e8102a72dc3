#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

struct mpg123_handle_struct;

/** Reads MPEG audio (Layer I, II and III of MPEG-1, 2 and 2.5) with libmpg123,
    as 32-bit floats, straight from a JUCE stream.

    Gapless: the encoder delay and padding a LAME or Info frame records are left
    out, so a file decodes to the length of the sound it was made from. The
    length is libmpg123's: exact when an Info frame gives the frame count,
    otherwise estimated from the stream's size (the input screening then
    counts the frames itself).
*/
class Mpg123Reader : public juce::AudioFormatReader
{
public:
    /** The reader takes the stream, which it deletes; check isOk() after construction. */
    explicit Mpg123Reader (juce::InputStream* source);
    ~Mpg123Reader() override;

    bool isOk() const noexcept { return handle != nullptr; }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    bool open();
    bool decodeNextFrame();
    void seekTo (juce::int64 frame);

    mpg123_handle_struct* handle = nullptr;
    juce::int64 position = 0;       // the frame the next decoded sample belongs to
    const float* decoded = nullptr; // the rest of libmpg123's last decoded frame, interleaved
    int decodedFrames = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Mpg123Reader)
};
