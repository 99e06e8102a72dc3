#pragma once

#include "readers/CarriesTags.h"
#include "readers/ReportsReadFailure.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <FLAC/stream_decoder.h>

/** Reads FLAC with the system's libFLAC, and fails a read rather than hand on
    audio that is not the file's: a frame that loses its sync, has a bad header
    or fails its CRC, a stream that ends early, or, once the whole stream has
    been decoded from its start in order, decoded samples whose MD5 signature
    differs from the one STREAMINFO holds. JUCE's reader ignores all of these and
    gives silence or the damaged samples instead.

    Opening reads the metadata only, with the tags: the VORBIS_COMMENT and
    PICTURE blocks. A malformed one loses the tags, not the sound. Samples are
    32-bit integers, left-aligned as JUCE's readers give them.
*/
class LibFlacReader : public juce::AudioFormatReader,
                      public ReportsReadFailure,
                      public CarriesTags
{
public:
    /** Reads from source, which it deletes; see isOk(). */
    explicit LibFlacReader (juce::InputStream* source);
    ~LibFlacReader() override;

    /** False unless the stream's metadata, with its STREAMINFO, could be read. */
    bool isOk() const noexcept { return ok; }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    juce::String getReadFailure() const override { return failure; }

    const TagSet& getTags() const override { return tags; }

private:
    bool start();
    bool startDecoding (bool withTags);
    bool decodeFrom (juce::int64 sample);
    bool decodeNextFrame();
    bool seekTo (juce::int64 sample);
    void checkSignature();

    static FLAC__StreamDecoderReadStatus readBytes (const FLAC__StreamDecoder*, FLAC__byte* bytes, size_t* numBytes, void* reader);
    static FLAC__StreamDecoderSeekStatus seekBytes (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* reader);
    static FLAC__StreamDecoderTellStatus tellBytes (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* reader);
    static FLAC__StreamDecoderLengthStatus lengthOfBytes (const FLAC__StreamDecoder*, FLAC__uint64* length, void* reader);
    static FLAC__bool isAtEnd (const FLAC__StreamDecoder*, void* reader);
    static FLAC__StreamDecoderWriteStatus takeFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                     const FLAC__int32* const buffer[], void* reader);
    static void takeMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* reader);
    void takeStreamInfo (const FLAC__StreamMetadata_StreamInfo& info);
    void takeTags (const FLAC__StreamMetadata& metadata);
    static void takeError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* reader);

    FLAC__StreamDecoder* const decoder = FLAC__stream_decoder_new();
    bool ok = false;
    bool running = false; // initialised: FLAC__stream_decoder_finish ends that
    bool seeking = false;
    juce::String failure;
    TagSet tags;

    // The last frame decoded, channel after channel, and the samples of the stream it holds.
    std::vector<int> frameSamples;
    juce::Range<juce::int64> frameRange;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibFlacReader)
};
