#pragma once

#include "audioformats/TagWritingFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** JUCE's Ogg Vorbis format, reading as it does, with a writer that carries
    every tag and the picture in the comment header (VorbisWriter), where
    JUCE's writes eight fixed fields.
*/
class VorbisFormat : public TagWritingFormat<juce::OggVorbisAudioFormat>
{
public:
    juce::AudioFormatWriter* createTaggedWriterFor (juce::OutputStream* streamToWriteTo, double sampleRate,
                                                    unsigned int numberOfChannels, int bitsPerSample,
                                                    int qualityOptionIndex, const TagSet& tags) override;
};
