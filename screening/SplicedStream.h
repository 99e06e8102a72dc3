#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Reads as pieces of another stream, one after another. JUCE's WAV reader
    takes a file's chunks in the order it meets them, and finds no format for
    sound data that comes before the format chunk (legal RIFF): such a file is
    shown to it with its format chunk moved in front.
*/
class SplicedStream : public juce::InputStream
{
public:
    SplicedStream (juce::InputStream* source, std::vector<juce::Range<juce::int64>> pieces);

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

private:
    std::unique_ptr<juce::InputStream> source;
    std::vector<juce::Range<juce::int64>> pieces;
    juce::int64 totalLength = 0, position = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SplicedStream)
};
