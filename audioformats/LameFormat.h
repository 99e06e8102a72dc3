#pragma once

#include "output/LeadingTagFormat.h"

/** MP3 written in this process with libmp3lame (LameWriter), at the constant bit
    rates of getQualityOptions(). It writes only: MP3 is read by Mpg123Format.
*/
class LameFormat : public LeadingTagFormat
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

    /** The same writer, without a leading tag, on an OutputFileStream only. */
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* streamToWriteTo, double sampleRateToUse,
                                              unsigned int numberOfChannels, int bitsPerSample,
                                              const juce::StringPairArray& metadataValues,
                                              int qualityOptionIndex) override;

    /** bitsPerSample up to 16 is encoded from 16 bits, more from 24. */
    juce::AudioFormatWriter* createWriterFor (OutputFileStream* destination, double sampleRate, int bitsPerSample,
                                              int qualityOptionIndex, const juce::MemoryBlock& leadingTag) override;

    using LeadingTagFormat::createWriterFor;
};
