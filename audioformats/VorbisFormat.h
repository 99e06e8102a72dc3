#pragma once

#include "output/WritesTags.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** JUCE's Ogg Vorbis format, reading as it does, with a writer that carries
    every tag and the picture in the comment header (VorbisWriter), where
    JUCE's writes eight fixed fields.
*/
class VorbisFormat : public juce::OggVorbisAudioFormat,
                     public WritesTags
{
public:
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* streamToWriteTo, double sampleRateToUse,
                                              unsigned int numberOfChannels, int bitsPerSample,
                                              const juce::StringPairArray& metadataValues,
                                              int qualityOptionIndex) override;

    using juce::OggVorbisAudioFormat::createWriterFor;

    juce::AudioFormatWriter* createTaggedWriterFor (juce::OutputStream* streamToWriteTo, double sampleRate,
                                                    unsigned int numberOfChannels, int bitsPerSample,
                                                    int qualityOptionIndex, const TagSet& tags) override;
};
