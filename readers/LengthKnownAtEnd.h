#pragma once

#include "readers/SoundLimits.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** A reader whose sound's length may be known only once it has been read to
    its end: the decoding helper's, asked to decode a file without counting its
    frames first. Until then its lengthInSamples is unknownLength, more than any
    sound holds, and a read past the end gives silence.
*/
class LengthKnownAtEnd
{
public:
    virtual ~LengthKnownAtEnd() = default;

    /** The sound's frames once a read has reached its end; -1 before that, and
        for a sound whose length was known from the start.
    */
    virtual juce::int64 getEndedLength() const = 0;

    /** getEndedLength of reader, or -1 for one that is not of this kind. */
    static juce::int64 of (const juce::AudioFormatReader& reader)
    {
        const auto* reading = dynamic_cast<const LengthKnownAtEnd*> (&reader);
        return reading != nullptr ? reading->getEndedLength() : -1;
    }

    /** A day at the highest rate. */
    static constexpr juce::int64 unknownLength = (juce::int64) SoundLimits::maxSampleRate * 60 * 60 * 24;
};
