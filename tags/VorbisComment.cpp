/*
 * Parses one "KEY=value" Vorbis comment entry into a TagSet. Ordinary keys go through TagMapping
 * under the vorbis scheme, and a METADATA_BLOCK_PICTURE value is decoded as a base64 FLAC picture.
 * Any malformed entry marks the whole set unreadable.
 */
#include "tags/VorbisComment.h"
#include "tags/FlacPicture.h"
#include "tags/TagMapping.h"
#include "tags/TagText.h"

void VorbisComment::addEntry (TagSet& tags, const juce::uint8* entry, size_t length)
{
    const auto* equals = static_cast<const juce::uint8*> (std::memchr (entry, '=', length));
    const auto text = TagText::decode (TagText::Encoding::utf8, entry, length);

    // A nul inside the entry would cut it: that is no comment either.
    if (equals == nullptr || ! text || (size_t) text->getNumBytesAsUTF8() != length)
    {
        tags.markUnreadable();
        return;
    }

    // Only the first "=" splits, so a value may itself contain "=".
    const auto key = text->upToFirstOccurrenceOf ("=", false, false);
    const auto value = text->fromFirstOccurrenceOf ("=", false, false);

    if (! key.equalsIgnoreCase ("METADATA_BLOCK_PICTURE"))
    {
        TagMapping::add (tags, TagMapping::Scheme::vorbis, key, value);
        return;
    }

    if (auto picture = FlacPicture::parseBase64 (value))
        tags.offerPicture (std::move (*picture));
    else
        tags.markUnreadable();
}
