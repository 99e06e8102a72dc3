#pragma once

#include "tags/TagSet.h"

/** The entries of a Vorbis comment, as a FLAC VORBIS_COMMENT block and an Ogg
    Vorbis comment header hold them: "KEY=value" in UTF-8, and the cover as a
    METADATA_BLOCK_PICTURE entry.
*/
namespace VorbisComment
{
    /** Adds one entry's field or picture to tags; an entry that is malformed (no
        "=", not UTF-8, a picture that is not one) marks them unreadable.
    */
    void addEntry (TagSet& tags, const juce::uint8* entry, size_t length);
}
