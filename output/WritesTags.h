#pragma once

#include "tags/TagSet.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** A format whose writer puts a set of tags into the file as it writes it,
    in the place the format keeps them. The output factory asks the format it
    writes with; a format that is not one of these writes no tags of its own.
*/
class WritesTags
{
public:
    virtual ~WritesTags() = default;

    /** As juce::AudioFormat::createWriterFor, with the tags the file carries. */
    virtual juce::AudioFormatWriter* createTaggedWriterFor (juce::OutputStream* streamToWriteTo, double sampleRate,
                                                            unsigned int numberOfChannels, int bitsPerSample,
                                                            int qualityOptionIndex, const TagSet& tags) = 0;
};
