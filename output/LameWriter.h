#pragma once

#include "output/OutputFileStream.h"

#include <lame/lame.h>

/** Writes MP3 with the system's libmp3lame, in this process, at a constant bit
    rate and lame's default quality otherwise.

    The file holds, in this order: the leading tag the caller hands over (an
    ID3v2 tag, or nothing), the LAME/Info frame, then the audio frames. The
    encoder reserves the Info frame's room as the first frame it puts out; when
    the writer is deleted the encoder is flushed and the finished frame, with the
    encoder delay and padding that gapless decoders trim, is written over that
    room by seeking back in our own output. libmp3lame never sees a file name,
    so nothing of its own, no ID3 tag either, comes before the caller's tag.

    A writer whose OutputFile was abandoned (the batch was cancelled) is deleted
    without flushing. An encoder failure fails the OutputFile with the reason.
*/
class LameWriter : public juce::AudioFormatWriter
{
public:
    /** Encodes two channels of rate at bitRate kbit/s into destination, which
        the writer owns, as every writer owns its stream. Samples are taken at
        bitsPerSample (16 or 24): lower bits are dropped, as a 16- or 24-bit PCM
        file would drop them. leadingTag, possibly empty, is written first.
        Settings the encoder refuses fail the OutputFile and every write.
    */
    LameWriter (OutputFileStream* destination, const juce::MemoryBlock& leadingTag, double sampleRate,
                unsigned int bitsPerSample, int bitRate);
    ~LameWriter() override;

    bool write (const int** samplesToWrite, int numSamples) override;

private:
    bool start (const juce::MemoryBlock& leadingTag, int bitRate);
    bool writeEncoded (int numBytes);
    void finish();
    bool fail (const juce::String& reason);

    OutputFile& file;
    lame_global_flags* encoder = nullptr;
    juce::int64 infoFrameOffset = 0;
    juce::HeapBlock<int> channels[2];
    juce::HeapBlock<unsigned char> encoded;
    size_t capacity = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LameWriter)
};
