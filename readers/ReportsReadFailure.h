#pragma once

#include <juce_core/juce_core.h>

/** A reader that can say why it could not deliver the frames asked of it: the
    engine fails that output with these words rather than write what the buffer
    holds. Readers implement it beside juce::AudioFormatReader. The words are the
    clause that ends the engine's message ("Could not read past 1:42: the
    decoder was killed (signal 9)"), so they start in lower case.
*/
class ReportsReadFailure
{
public:
    virtual ~ReportsReadFailure() = default;

    /** Why the last read failed, in words for the file list ("the file changed
        while it was converted", "input/output error"); empty while nothing failed.
    */
    virtual juce::String getReadFailure() const = 0;

    //==============================================================================
    /** The reasons more than one reader gives, worded once. */
    static constexpr const char* fileChanged = "the file changed while it was converted";
    static constexpr const char* decoderStoppedEarly = "the decoder stopped before the end of the audio";
};
