#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** JUCE's LAME encoder format with a writer that feeds the encoder through a
    pipe as the blocks come (LamePipeWriter), instead of JUCE's, which writes
    the whole source into a temporary WAV file and runs the encoder on it only
    when it is deleted. Only the constant bit rates of JUCE's option list are
    offered by this writer.
*/
class LameFormat : public juce::LAMEEncoderAudioFormat
{
public:
    /** Also makes writes to a pipe whose encoder has gone fail with EPIPE,
        for the whole process, rather than end it with SIGPIPE.
    */
    explicit LameFormat (const juce::File& encoder);

    juce::Array<int> getPossibleBitDepths() override;

    /** A writer on an OutputFileStream only, for two channels; bitsPerSample
        up to 16 is sent as 16 bits, more as 24. The writer is returned even when
        the encoder cannot be started: the OutputFile's failure says why.
    */
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* streamToWriteTo, double sampleRateToUse,
                                              unsigned int numberOfChannels, int bitsPerSample,
                                              const juce::StringPairArray& metadataValues,
                                              int qualityOptionIndex) override;

    using juce::LAMEEncoderAudioFormat::createWriterFor;

private:
    const juce::File encoder;
};
