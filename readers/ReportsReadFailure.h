#pragma once

#include <juce_core/juce_core.h>

/** A reader that can say why it could not deliver the frames asked of it: the
    engine fails that output with these words rather than write what the buffer
    holds. Readers implement it beside juce::AudioFormatReader.
*/
class ReportsReadFailure
{
public:
    virtual ~ReportsReadFailure() = default;

    /** Why the last read failed, in words for the file list ("the file changed
        while it was converted", "input/output error"); empty while nothing failed.
    */
    virtual juce::String getReadFailure() const = 0;
};
