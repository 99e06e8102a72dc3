#pragma once

#include "output/WritesTags.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** One of JUCE's formats whose writer is ours and carries tags: a writer made
    through JUCE's call carries none.
*/
template <typename JuceFormat>
class TagWritingFormat : public JuceFormat,
                         public WritesTags
{
public:
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* streamToWriteTo, double sampleRateToUse,
                                              unsigned int numberOfChannels, int bitsPerSample,
                                              const juce::StringPairArray&, int qualityOptionIndex) override
    {
        return createTaggedWriterFor (streamToWriteTo, sampleRateToUse, numberOfChannels, bitsPerSample, qualityOptionIndex, {});
    }

    using JuceFormat::createWriterFor;
};
