#include "tags/FlacPicture.h"
#include "tags/Id3Tag.h"
#include "tags/TagText.h"
#include "tags/VorbisComment.h"

namespace
{
    /** The bounds every tag set is held to, whatever it was read from. */
    void checkBounds (const TagSet& tags)
    {
        if (tags.getSize() > TagSet::maxTotalBytes || (tags.isUnreadable() && ! tags.isEmpty()))
            __builtin_trap();
    }

    /** The input as a Vorbis comment's entries, apart at each newline, as both FLAC and Ogg hand them over. */
    void readAsVorbisComment (const juce::uint8* data, size_t size)
    {
        TagSet tags;

        for (size_t start = 0; start < size && ! tags.isUnreadable();)
        {
            const auto* newline = static_cast<const juce::uint8*> (std::memchr (data + start, '\n', size - start));
            const auto end = newline != nullptr ? (size_t) (newline - data) : size;
            VorbisComment::addEntry (tags, data + start, end - start);
            start = end + 1;
        }

        checkBounds (tags);
    }
}

// Our own tag parsers on any bytes: an ID3v2 tag, an ID3v1 tag, a FLAC picture
// structure, Vorbis comment entries, and text in each encoding. The container
// walks that hand them their bytes are fuzzed by the screening's fuzzer.
extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    TagSet id3;
    Id3Tag::readV2 (data, size, id3);
    checkBounds (id3);

    if (size >= Id3Tag::v1Bytes)
    {
        TagSet v1;
        Id3Tag::readV1 (data, v1);
        checkBounds (v1);
    }

    if (auto picture = FlacPicture::parse (data, size))
    {
        TagSet tags;
        tags.offerPicture (std::move (*picture));
        checkBounds (tags);
    }

    readAsVorbisComment (data, size);

    for (auto encoding : { TagText::Encoding::latin1, TagText::Encoding::utf16, TagText::Encoding::utf16BigEndian, TagText::Encoding::utf8 })
        TagText::decode (encoding, data, size);

    TagText::decodeUndeclared (data, size);
    return 0;
}
