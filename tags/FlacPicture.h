#pragma once

#include "tags/TagSet.h"

/** FLAC's picture structure, as a FLAC PICTURE block holds it and as an Ogg
    stream's METADATA_BLOCK_PICTURE comment holds it in base64.
*/
namespace FlacPicture
{
    /** The picture in bytes; nothing when a length runs past them or a text is
        not what it should be.
    */
    std::optional<TagPicture> parse (const juce::uint8* bytes, size_t size);

    /** The same from the base64 text of a METADATA_BLOCK_PICTURE comment;
        nothing when it is not base64.
    */
    std::optional<TagPicture> parseBase64 (const juce::String& text);
}
