#pragma once

#include "tags/TagSet.h"

namespace TagLib::ID3v2
{
    class Tag;
}

/** A set of tags as an ID3v2.3 tag, rendered by TagLib: every field with a
    frame in TagMapping's table, and the picture as an APIC frame. Text that
    fits in Latin-1 is written so; other text as UTF-16 with a byte order mark,
    which is what ID3v2.3 readers understand.
*/
namespace Id3Rendering
{
    /** Puts every field and the picture of tags into tag. */
    void fill (TagLib::ID3v2::Tag& tag, const TagSet& tags);

    /** The whole ID3v2.3 tag, header included, to stand first in an MP3 file;
        empty for an empty set.
    */
    juce::MemoryBlock render (const TagSet& tags);
}
