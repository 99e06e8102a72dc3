#pragma once

#include "readers/CarriesTags.h"
#include "readers/DecodesTo16Bits.h"
#include "readers/LengthKnownAtEnd.h"
#include "readers/ReportsReadFailure.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** A reader that passes on what another reader decodes, but never more frames
    than the file really holds, and only finite samples within full scale.

    framesInFile is the length the input screening established from the file
    itself; frames past it are silence and are never asked of the source, so a
    decoder whose header lies about its length cannot run on. Floating-point samples are made finite and
    clamped to -1..1 on the way through.

    A read fails when the source could not deliver its frames: the source said
    so, or the stream it reads (given as streamFailures, which the source owns)
    came up short. getReadFailure() then says why, so that the engine reads one
    reason from the one reader it holds.

    Its tags are the source's, when the source reads its own, else those the
    walk of the container found (containerTags); a length known only at the
    end is the source's too.
*/
class ScreenedReader : public juce::AudioFormatReader,
                       public ReportsReadFailure,
                       public CarriesTags,
                       public LengthKnownAtEnd,
                       public DecodesTo16Bits
{
public:
    ScreenedReader (std::unique_ptr<juce::AudioFormatReader> sourceReader, juce::int64 framesInFile,
                    const ReportsReadFailure* streamFailures = nullptr, TagSet containerTags = {});

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    juce::String getReadFailure() const override;

    const TagSet& getTags() const override;

    juce::int64 getEndedLength() const override { return LengthKnownAtEnd::of (*source); }

    bool decodeTo16Bits() override;

private:
    std::unique_ptr<juce::AudioFormatReader> source;
    const TagSet tags;
    const ReportsReadFailure* const streamFailures;
    bool sourceFailed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScreenedReader)
};
