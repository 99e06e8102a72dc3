#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** How the sound data of a WAV or AIFF file is coded, as its container walk
    found it: either left to JUCE's reader, or one of the codings the
    application decodes itself, with the layout its decoder needs. The walk has
    checked every field; the decoders trust them.
*/
struct SoundCoding
{
    enum Kind
    {
        framework, // JUCE's reader decodes it
        float64,
        muLaw,
        aLaw,
        imaAdpcm,
        msAdpcm
    };

    Kind kind = framework;
    bool isBigEndian = false;
    unsigned int channels = 0;
    double rate = 0.0;
    juce::int64 dataStart = 0; // where the sound data starts in the stream
    int blockBytes = 0;        // ADPCM: the bytes of a block, the frames it codes,
    int framesPerBlock = 0;    // and MS ADPCM's table of predictor coefficient pairs
    std::vector<std::pair<int, int>> coefficients;

    /** The reader of a coding the application decodes, reading from source (which
        it deletes), frames long; nullptr for framework.
    */
    std::unique_ptr<juce::AudioFormatReader> createDecoder (juce::InputStream* source, juce::int64 frames) const;
};
