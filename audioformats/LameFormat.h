#pragma once

#include "output/WritesTags.h"

/** MP3 written in this process with libmp3lame (LameWriter), at the constant bit
    rates of getQualityOptions(), its tags as an ID3v2.3 tag before the first
    frame. It writes only: MP3 is read by Mpg123Format.
*/
class LameFormat : public juce::AudioFormat,
                   public WritesTags
{
public:
    LameFormat();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return false; }
    bool isCompressed() override { return true; }
    juce::StringArray getQualityOptions() override;

    juce::AudioFormatReader* createReaderFor (juce::InputStream*, bool) override { return nullptr; }

    /** The same writer, without tags. */
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* streamToWriteTo, double sampleRateToUse,
                                              unsigned int numberOfChannels, int bitsPerSample,
                                              const juce::StringPairArray& metadataValues,
                                              int qualityOptionIndex) override;

    /** Two channels, on an OutputFileStream only, which the writer can seek back
        in for its Info frame; bitsPerSample up to 16 is encoded from 16 bits,
        more from 24.
    */
    juce::AudioFormatWriter* createTaggedWriterFor (juce::OutputStream* streamToWriteTo, double sampleRate,
                                                    unsigned int numberOfChannels, int bitsPerSample,
                                                    int qualityOptionIndex, const TagSet& tags) override;

    using juce::AudioFormat::createWriterFor;
};
