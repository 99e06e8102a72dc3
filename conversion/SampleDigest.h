#pragma once

#include <juce_core/juce_core.h>

/** A running digest of integer samples, one 64-bit value per span of frames,
    kept while an output is written and again while it is read back, so that the
    two can be compared without a second copy of the sound.

    Samples are the 32-bit left-aligned integers JUCE's writers take and its
    readers give, cut to the bits the file keeps: whatever block sizes feed it,
    the same frames give the same digests, and the first span that differs says
    within spanFrames where the sound first differs.
*/
class SampleDigest
{
public:
    /** Digests samples as a file of bitsKept bits (8 to 32) keeps them. */
    explicit SampleDigest (int bitsKept);

    /** Adds numFrames frames of numChannels channels. */
    void add (const int* const* channels, int numChannels, int numFrames);

    /** The first frame of the first span whose samples differ from other's, or -1
        when every span of both is equal and they hold the same frames.
    */
    juce::int64 findFirstDifference (const SampleDigest& other) const;

    /** The frames each digest covers; the last span may be shorter. */
    static constexpr int spanFrames = 4096;

private:
    const juce::uint32 mask;
    std::vector<juce::uint64> spans;
    juce::int64 frames = 0;
};
