#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Writes a block of float samples as 32-bit integers scaled by 2^31, the scale
    by which JUCE's readers turn integers into floats, so that integer samples
    come out exactly as they were read. JUCE's writeFromAudioSampleBuffer scales
    by 2^31 - 1 instead, which takes one step off every positive sample above
    half scale.
*/
class ExactBlockWriter
{
public:
    /** Writes the first numFrames of block. The block's samples are turned into
        integers in place, so its content is lost: for a writer that is not of
        floating point, the block's memory then holds, as ints, exactly what the
        writer was given, which the engine's read-back digests.
    */
    static bool write (juce::AudioFormatWriter& writer, juce::AudioBuffer<float>& block, int numFrames);

    /** Writes the first numFrames of channels, left-justified 32-bit integers as
        an integer reader gives them, to a writer that is not of floating point:
        integer samples go from the reader to the writer untouched.
    */
    static bool writeIntegers (juce::AudioFormatWriter& writer, int* const* channels, int numChannels, int numFrames);

    /** Turns floats into integers scaled by 2^31, saturating at full scale;
        not-a-number becomes 0. Source and destination may be the same memory.
    */
    static void toIntegers (const float* source, int* destination, int numSamples);

    /** The most frames handed to the writer in one call. */
    static constexpr int framesPerWrite = 4096;

private:
    /** Hands the block to the writer a slice at a time, each slice made ready
        (turned into integers, or not) just before.
    */
    template <typename MakeReady>
    static bool writeSlices (juce::AudioFormatWriter& writer, int* const* channels, int numChannels, int numFrames, MakeReady makeReady);
};
