#pragma once

#include "readers/ReportsReadFailure.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** Reads as another stream, and notices when that stream gives fewer bytes than
    it held when the reader was opened: the file shrank, or the system could not
    read it. JUCE's readers take such a short read for the end of the audio and
    fill the rest with silence; this remembers why it happened, so that the
    screened reader can fail the read instead.
*/
class ReadCheckedStream : public juce::InputStream,
                          public ReportsReadFailure
{
public:
    /** Takes the source's length now as the bytes every later read can count on. */
    explicit ReadCheckedStream (juce::InputStream* source);

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

    juce::String getReadFailure() const override;

private:
    juce::String describeShortRead() const;

    std::unique_ptr<juce::InputStream> source;
    const juce::int64 length = source->getTotalLength();
    juce::String failure;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReadCheckedStream)
};
