#pragma once

#include "tags/TagSet.h"

/** The tag block the decoding helper sends ahead of the sound
    (protocol/TagBlock.h), read into a tag set: FFmpeg's keys mapped to our
    fields by the one table of keys (tags/TagMapping.h), the picture offered
    as it is. It trusts nothing it reads: an entry that breaks the block's
    layout or bounds leaves the set marked unreadable, and the sound converts
    without it.
*/
namespace DecodedTags
{
    TagSet parse (const juce::MemoryBlock& block);
}
