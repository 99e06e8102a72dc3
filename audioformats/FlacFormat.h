#pragma once

#include "audioformats/TagWritingFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** JUCE's FLAC format with a writer that honours every compression level
    (JUCE 7.0.5's leaves level 0 at libFLAC's default, 5) and takes every depth
    from 4 to 24 bits (JUCE's takes only 16 and 24), and a reader that fails on
    damaged frames and a mismatched MD5 signature (LibFlacReader), where JUCE's
    goes on with silence. The writer puts the tags in the stream's metadata.
*/
class FlacFormat : public TagWritingFormat<juce::FlacAudioFormat>
{
public:
    juce::Array<int> getPossibleBitDepths() override;

    juce::AudioFormatWriter* createTaggedWriterFor (juce::OutputStream* streamToWriteTo, double sampleRate,
                                                    unsigned int numberOfChannels, int bitsPerSample,
                                                    int qualityOptionIndex, const TagSet& tags) override;

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
};
