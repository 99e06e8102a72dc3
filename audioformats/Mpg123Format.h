#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** JUCE's MP3 format with a reader built on libmpg123 (Mpg123Reader): gapless,
    and decoding every MPEG version and layer the system's decoder knows.
    The rest stays JUCE's, so the format keeps its type and extensions.
*/
class Mpg123Format : public juce::MP3AudioFormat
{
public:
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
};
