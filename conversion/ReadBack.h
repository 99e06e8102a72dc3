#pragma once

#include "conversion/OggPageCheck.h"
#include "conversion/SampleDigest.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** Reads an output back from its file, after the file has been synced and its
    pages dropped from the cache, a block at a time, and says whether it holds
    what was written, before the file takes its final name.

    A lossless output (WAV, AIFF, FLAC) must declare in its own header the
    frames written and give back every sample as written, compared through the
    digests kept while writing; FLAC is read by libFLAC, which also checks each
    frame's CRC and the MD5 signature of STREAMINFO. A lossy output (MP3, Ogg
    Vorbis) must decode without an error to the length written, the MP3's as its
    LAME frame's delay and padding give it; an Ogg file's pages are checked too
    (OggPageCheck). The file is read through the output's own descriptor, by
    position, never by name.
*/
class ReadBack
{
public:
    /** Reads back the output of outputChoice open on descriptor (which must
        outlive this), framesWritten frames at sampleRate, whose samples were
        digested into written where comparesSamples() is true.
    */
    ReadBack (int outputChoice, int descriptor, std::unique_ptr<SampleDigest> written,
              juce::int64 framesWritten, double sampleRate);
    ~ReadBack();

    /** True for the outputs whose samples are compared, not only their length. */
    static bool comparesSamples (int outputChoice);

    /** Reads the next block; false once the file is read to its end or a fault is found. */
    bool readNext();

    /** The share of the file read back so far, 0 to 1. */
    float getShareRead() const noexcept { return framesExpected > 0 ? (float) framesRead / (float) framesExpected : 1.0f; }

    /** Why the file does not hold what was written, in words for the file list; empty while nothing is wrong. */
    const juce::String& getFailure() const noexcept { return failure; }

    /** The frames read per block. */
    static constexpr int blockFrames = 65536;

private:
    void open (int outputChoice, int descriptor);
    bool readBlock();
    void compareSamples();
    void fail (const juce::String& clause);
    juce::String describeLength (juce::int64 frames) const;

    const std::unique_ptr<SampleDigest> written;
    std::unique_ptr<SampleDigest> readDigest;
    std::unique_ptr<OggPageCheck> pages;
    std::unique_ptr<juce::AudioFormatReader> reader;
    const juce::int64 framesWritten;
    const double sampleRate;
    juce::int64 framesExpected = 0; // at the file's own rate
    juce::int64 framesRead = 0;
    juce::HeapBlock<int> left { blockFrames }, right { blockFrames };
    juce::String failure;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReadBack)
};
