#pragma once

#include "decoding_client/DecodedStream.h"
#include "decoding_client/DecoderProcess.h"
#include "readers/CarriesTags.h"
#include "readers/LengthKnownAtEnd.h"
#include "readers/ReportsReadFailure.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** Reads a file through the decoding helper: one helper run decodes it from
    the start, and the frames are taken from its output in order. A read that
    goes back starts the helper again; one that goes forward skips what lies
    between.

    The helper's header promises an exact number of frames; a run that ends,
    crashes, hangs or is killed before it delivered them fails the read, and
    getReadFailure says why. The file's tags come with the first run's header. The codec's name is in metadataValues[codingKey].
*/
class DecoderReader : public juce::AudioFormatReader,
                      public ReportsReadFailure,
                      public CarriesTags,
                      public LengthKnownAtEnd
{
public:
    /** Has the service decode the open source, which the reader then owns and
        closes; nullptr when the helper gives no valid header, with refusal
        saying why. countedFrames, when not negative, is the length an earlier
        reader found in the same file: the helper need not count it again;
        Request::lengthAtEnd has it decode a file it would count without
        counting it first, the length then coming at the end (LengthKnownAtEnd).
    */
    static std::unique_ptr<DecoderReader> open (std::shared_ptr<DecoderService> service, int sourceDescriptor,
                                                juce::int64 countedFrames, juce::String& refusal);

    ~DecoderReader() override;

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    juce::String getReadFailure() const override { return failure; }

    /** What the first run sent ahead of its sound; a later run's are the same file's. */
    const TagSet& getTags() const override { return tags; }

    juce::int64 getEndedLength() const override { return endedLength; }

    static constexpr const char* codingKey = "coding";

    /** The container's name as FFmpeg's demuxer gives it ("mov", "matroska"). */
    static constexpr const char* containerKey = "container";

private:
    /** One helper run and its output. */
    struct Run
    {
        Run (DecoderService& service, int sourceDescriptor, juce::int64 countedFrames)
            : process (service, sourceDescriptor, countedFrames) {}

        DecoderProcess process;
        DecodedStream stream { process };
    };

    DecoderReader (std::shared_ptr<DecoderService> service, int sourceDescriptor, juce::int64 countedFrames, std::unique_ptr<Run> firstRun);
    bool endsHere (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, int framesRead, int numSamples);
    static void clear (int* const* destSamples, int numDestChannels, int startOffset, int numSamples);

    bool moveTo (juce::int64 frame);
    bool fail (const juce::String& fallbackReason);

    const std::shared_ptr<DecoderService> service;
    const int source;
    const juce::int64 requestedFrames; // what every run of the file is asked with
    std::unique_ptr<Run> run;
    juce::int64 position = 0;
    juce::int64 endedLength = -1;
    juce::String failure;
    const TagSet tags;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DecoderReader)
};
