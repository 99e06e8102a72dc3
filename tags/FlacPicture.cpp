/*
 * Parses FLAC's picture structure: a 32-bit big-endian picture type, a length-prefixed Latin-1
 * MIME type, a length-prefixed UTF-8 description, four 32-bit numbers, then the length-prefixed
 * picture data. Fields walks the bytes from front to back, and each read fails once fewer bytes
 * remain than it needs, so a failure anywhere leaves parse with nothing. parseBase64 decodes the
 * comment text to bytes first and hands them to parse.
 */
#include "tags/FlacPicture.h"
#include "tags/TagText.h"

namespace
{
    using juce::uint8;
    using juce::uint32;

    /** Reads the structure's fields in order, each within the bytes left. */
    struct Fields
    {
        const uint8* bytes;
        // Bytes not yet read; every read checks this first and lowers it by what it takes.
        size_t left;

        std::optional<uint32> number()
        {
            if (left < 4)
                return std::nullopt;

            const auto value = juce::ByteOrder::bigEndianInt (bytes);
            bytes += 4;
            left -= 4;
            return value;
        }

        /** A length, then that many bytes. */
        std::optional<juce::Range<size_t>> block()
        {
            const auto length = number();

            if (! length || *length > left)
                return std::nullopt;

            // Ranges are offsets from first, so they index the caller's buffer: a block whose
            // length field sits at offset 40 and holds 100 gives the range 44 to 144.
            const auto start = (size_t) (bytes - first);
            bytes += *length;
            left -= *length;
            return juce::Range<size_t> (start, start + *length);
        }

        const uint8* const first = bytes;
    };

    std::optional<juce::String> textOf (TagText::Encoding encoding, const uint8* bytes, juce::Range<size_t> range)
    {
        return TagText::decode (encoding, bytes + range.getStart(), range.getLength());
    }
}

std::optional<TagPicture> FlacPicture::parse (const uint8* bytes, size_t size)
{
    Fields fields { bytes, size };
    const auto type = fields.number();
    const auto mimeType = fields.block();
    // Each later read runs only when the one before it succeeded, so one nullopt carries through
    // to data.
    const auto description = mimeType ? fields.block() : std::nullopt;

    // Width, height, depth and the colours of an indexed picture, then its data.
    for (int i = 0; i < 4 && description; ++i)
        if (! fields.number())
            return std::nullopt;

    const auto data = description ? fields.block() : std::nullopt;

    if (! data)
        return std::nullopt;

    const auto mimeText = textOf (TagText::Encoding::latin1, bytes, *mimeType);
    const auto descriptionText = textOf (TagText::Encoding::utf8, bytes, *description);

    if (! type || ! descriptionText)
        return std::nullopt;

    TagPicture picture;
    // Clamped so that a type above the int maximum cannot wrap to a negative value.
    picture.pictureType = (int) juce::jmin (*type, (uint32) std::numeric_limits<int>::max());
    picture.mimeType = *mimeText;
    picture.description = *descriptionText;
    picture.data.append (bytes + data->getStart(), data->getLength());
    return picture;
}

std::optional<TagPicture> FlacPicture::parseBase64 (const juce::String& text)
{
    juce::MemoryOutputStream decoded;

    if (! juce::Base64::convertFromBase64 (decoded, text))
        return std::nullopt;

    return parse (static_cast<const uint8*> (decoded.getData()), decoded.getDataSize());
}
