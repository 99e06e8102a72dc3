#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** A reader of floats that can deliver 16-bit integers instead, left-justified
    as every integer reader's: where the output is 16 bits wide, the decoder's
    own rounding then replaces the engine's passes over the floats.
*/
class DecodesTo16Bits
{
public:
    virtual ~DecodesTo16Bits() = default;

    /** Switches to 16-bit integers before the first read; true when the reader
        now gives them (usesFloatingPointData is then false).
    */
    virtual bool decodeTo16Bits() = 0;

    /** decodeTo16Bits of reader, when it can; false for any other. */
    static bool ask (juce::AudioFormatReader& reader)
    {
        auto* decoding = dynamic_cast<DecodesTo16Bits*> (&reader);
        return decoding != nullptr && decoding->decodeTo16Bits();
    }
};
