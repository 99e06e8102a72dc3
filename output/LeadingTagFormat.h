#pragma once

#include "output/OutputFileStream.h"

/** A writing format whose files begin with a tag block the caller renders,
    such as the ID3v2 tag before an MP3's first frame. JUCE's createWriterFor
    takes metadata as text for the writer to place; this one takes the rendered
    bytes, which the writer puts first, before anything of the encoder's.
*/
class LeadingTagFormat : public juce::AudioFormat
{
public:
    using juce::AudioFormat::AudioFormat;

    /** A writer of two channels into destination, which the writer then owns,
        starting with leadingTag (possibly empty); nullptr when the settings are
        refused, the caller then still owning destination.
    */
    virtual juce::AudioFormatWriter* createWriterFor (OutputFileStream* destination, double sampleRate, int bitsPerSample,
                                                      int qualityOptionIndex, const juce::MemoryBlock& leadingTag) = 0;

    using juce::AudioFormat::createWriterFor;
};
