#pragma once

#include <juce_core/juce_core.h>

/** ID3's genres: the numbered list of ID3v1, with the additions every player
    took up, and how an ID3v2 genre frame refers to it.
*/
namespace Id3Genre
{
    /** The name of genre number index; empty for a number the list lacks. */
    juce::String nameOf (int index);

    /** An ID3v2 genre value as a name: "17" and "(17)" are "Rock", "(17)Stoner"
        is "Stoner", "(RX)" and "(CR)" are "Remix" and "Cover", "((" starts a
        name with "(" and any other text is a name already.
    */
    juce::String resolve (const juce::String& value);
}
