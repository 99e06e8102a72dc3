#pragma once

#include "tags/TagSet.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** A reader that read the tags of its file (title, artist, cover, ...) while
    opening it. Readers implement it beside juce::AudioFormatReader; the engine
    asks the one reader it holds, and hands the tags to the output.
*/
class CarriesTags
{
public:
    virtual ~CarriesTags() = default;

    /** The file's tags: empty when it had none, marked unreadable when its tag was malformed. */
    virtual const TagSet& getTags() const = 0;

    /** The tags of reader, when it carries any; an empty set otherwise. Not a
        copy: a cover can be megabytes, and the file list only looks.
    */
    static const TagSet& of (const juce::AudioFormatReader& reader)
    {
        static const TagSet none;
        const auto* carrier = dynamic_cast<const CarriesTags*> (&reader);
        return carrier != nullptr ? carrier->getTags() : none;
    }
};
