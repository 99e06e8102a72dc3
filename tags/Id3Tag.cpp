/*
 * Reads ID3v2 tags into a TagSet, and ID3v1 tags from their fixed 128-byte layout. readV2 checks
 * the header, readV2Body undoes whole-tag unsynchronisation and steps past any extended header,
 * and Parser walks the frames. It sends each frame id to a reader that decodes text with TagText
 * and hands keys and values to TagMapping, or pictures to TagSet::offerPicture. Bytes views are
 * passed by value and narrowed with skip, so each reader sees only what is left. Any reader
 * returning false marks the whole TagSet unreadable.
 */
#include "tags/Id3Tag.h"
#include "tags/Id3Genre.h"
#include "tags/TagMapping.h"
#include "tags/TagText.h"

namespace
{
    using juce::uint8;
    using juce::uint32;
    using Encoding = TagText::Encoding;

    /** The bytes of a frame, read from the front. */
    struct Bytes
    {
        const uint8* data;
        size_t size;

        // Advances past count bytes; the size is clamped so it never wraps, so skip (5) on 3 bytes
        // leaves size 0.
        Bytes skip (size_t count) const { return { data + count, size - juce::jmin (size, count) }; }
    };

    // Seven bits from each of four bytes, 28 bits in all: 00 00 02 01 is (2 << 7) | 1 = 257.
    uint32 synchsafe (const uint8* bytes)
    {
        return ((uint32) bytes[0] << 21) | ((uint32) bytes[1] << 14) | ((uint32) bytes[2] << 7) | bytes[3];
    }

    /** Undoes unsynchronisation: the nul after each 0xff was put there by the writer. */
    std::vector<uint8> resynchronise (Bytes bytes)
    {
        std::vector<uint8> out;
        out.reserve (bytes.size);

        for (size_t i = 0; i < bytes.size; ++i)
        {
            out.push_back (bytes.data[i]);

            // Only a 0 straight after 0xff is dropped: ff 00 e0 becomes ff e0, and ff 00 00 keeps
            // its second 0.
            if (bytes.data[i] == 0xff && i + 1 < bytes.size && bytes.data[i + 1] == 0)
                ++i;
        }

        return out;
    }

    std::optional<Encoding> encodingOf (uint8 byte)
    {
        if (byte > 3)
            return std::nullopt;

        // Bytes 0 to 3 are the only encodings ID3v2 defines; any other byte makes its frame
        // malformed.
        return (Encoding) byte;
    }

    /** A string ended by its encoding's nul, and what follows it; nothing without the nul. */
    std::optional<std::pair<juce::String, Bytes>> readTerminated (Encoding encoding, Bytes bytes)
    {
        const auto end = TagText::findTerminator (encoding, bytes.data, bytes.size);
        const auto text = end ? TagText::decode (encoding, bytes.data, *end) : std::nullopt;

        if (! text)
            return std::nullopt;

        // The rest starts after the terminator, whose width depends on the encoding.
        return std::make_pair (*text, bytes.skip (*end + TagText::terminatorBytes (encoding)));
    }

    /** ID3v2.2's three-letter frames that carry something, as their later names. */
    juce::String laterIdOf (const juce::String& id)
    {
        static const char* const ids[][2] = { { "TT2", "TIT2" }, { "TP1", "TPE1" }, { "TAL", "TALB" }, { "TP2", "TPE2" }, { "TRK", "TRCK" }, { "TPA", "TPOS" }, { "TYE", "TYER" }, { "TCO", "TCON" }, { "TCM", "TCOM" }, { "COM", "COMM" }, { "TXX", "TXXX" }, { "PIC", "APIC" } };

        for (const auto& pair : ids)
            if (id == pair[0])
                return pair[1];

        // An unlisted ID3v2.2 frame maps to an empty id, which readContent passes over.
        return {};
    }

    class Parser
    {
    public:
        Parser (TagSet& tagsToFill, int tagVersion) : tags (tagsToFill), version (tagVersion) {}

        /** Reads the frames; false if one is malformed. */
        bool readFrames (Bytes frames, bool isUnsynchronised)
        {
            // An ID3v2.2 frame header is a 3-byte id and a 3-byte size; later versions use a
            // 4-byte id, a 4-byte size and two flag bytes.
            const auto idBytes = version == 2 ? 3u : 4u;
            const auto frameHeaderBytes = version == 2 ? 6u : 10u;

            // Padding, all nuls, may follow the last frame.
            while (frames.size >= frameHeaderBytes && frames.data[0] != 0)
            {
                const auto* header = frames.data;
                const auto isId = std::all_of (header, header + idBytes, [] (auto c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
                // The size field is 24-bit in ID3v2.2, a plain 32-bit big-endian number in ID3v2.3
                // and synchsafe in ID3v2.4.
                const auto size = version == 2 ? ((uint32) header[3] << 16) | ((uint32) header[4] << 8) | header[5]
                                               : (version == 3 ? juce::ByteOrder::bigEndianInt (header + 4) : synchsafe (header + 4));

                // Comparing against what is left after the header, rather than adding size to
                // anything, keeps a huge size from overflowing.
                if (! isId || size > frames.size - frameHeaderBytes)
                    return false;

                const juce::String id (reinterpret_cast<const char*> (header), idBytes);

                const Bytes body { header + frameHeaderBytes, size };
                // header[9] is the second flag byte, which holds the format flags; ID3v2.2 has no
                // flag bytes.
                const auto formatFlags = version == 2 ? 0 : header[9];

                // One malformed frame stops the walk and fails the whole tag.
                if (! readFrame (version == 2 ? laterIdOf (id) : id, body, formatFlags, isUnsynchronised))
                    return false;

                frames = frames.skip (frameHeaderBytes + size);
            }

            return true;
        }

    private:
        bool readFrame (const juce::String& id, Bytes body, uint8 flags, bool isUnsynchronised)
        {
            // The flag bits differ by version: ID3v2.3 uses 0x80 and 0x40 for compression and
            // encryption and 0x20 for grouping, while ID3v2.4 uses 0x08 and 0x04, with 0x40 for
            // grouping.
            const auto isCompressedOrEncrypted = version == 3 ? (flags & 0xc0) != 0 : (flags & 0x0c) != 0;
            const auto groupBytes = (version == 3 && (flags & 0x20) != 0) || (version == 4 && (flags & 0x40) != 0) ? 1u : 0u;
            // In ID3v2.4, 0x01 puts a 4-byte data length before the content; with grouping as
            // well, flags 0x41 skip 5 bytes.
            const auto lengthBytes = version == 4 && (flags & 0x01) != 0 ? 4u : 0u;

            // What is compressed or encrypted describes nothing this reads.
            if (isCompressedOrEncrypted)
                return true;

            if (body.size < groupBytes + lengthBytes)
                return false;

            body = body.skip (groupBytes + lengthBytes);

            // Only ID3v2.4 unsynchronises frame by frame, by the tag flag or the frame's 0x02; an
            // ID3v2.3 tag was resynchronised whole in readV2Body.
            if (version == 4 && (isUnsynchronised || (flags & 0x02) != 0))
            {
                const auto bytes = resynchronise (body);
                // bytes must outlive readContent, which is why the call stays inside this block.
                return readContent (id, { bytes.data(), bytes.size() });
            }

            return readContent (id, body);
        }

        bool readContent (const juce::String& id, Bytes body)
        {
            if (id == "TXXX")
                return readUserText (body);

            if (id == "COMM")
                return readComment (body);

            if (id == "APIC")
                return readPicture (body);

            if (id.startsWithChar ('T'))
                return readText (id, body);

            // Other frames, including the empty id of an unmapped ID3v2.2 frame, are ignored
            // without failing the tag.
            return true;
        }

        /** A text frame's values: several, apart by nuls, in ID3v2.4; one before. */
        bool readValues (const juce::String& key, Encoding encoding, Bytes bytes)
        {
            while (bytes.size > 0)
            {
                // With no terminator the value runs to the end, so the last or only value needs
                // none: Latin-1 "Rock\0Pop" in ID3v2.4 adds "Rock" then "Pop".
                const auto end = TagText::findTerminator (encoding, bytes.data, bytes.size).value_or (bytes.size);
                const auto value = TagText::decode (encoding, bytes.data, end);

                if (! value)
                    return false;

                // TagMapping drops keys it does not map, so unmapped T frames add nothing; genres
                // go through Id3Genre first.
                TagMapping::add (tags, TagMapping::Scheme::id3, key, key == "TCON" ? Id3Genre::resolve (*value) : *value);

                // Before ID3v2.4 only the first value is kept.
                if (version < 4)
                    break;

                bytes = bytes.skip (end + TagText::terminatorBytes (encoding));
            }

            return true;
        }

        bool readText (const juce::String& id, Bytes body)
        {
            const auto encoding = body.size > 0 ? encodingOf (body.data[0]) : std::nullopt;
            return encoding && readValues (id, *encoding, body.skip (1));
        }

        bool readUserText (Bytes body)
        {
            const auto encoding = body.size > 0 ? encodingOf (body.data[0]) : std::nullopt;
            const auto description = encoding ? readTerminated (*encoding, body.skip (1)) : std::nullopt;
            // The key carries the description, such as "TXXX:REPLAYGAIN_TRACK_GAIN", which is how
            // TagMapping tells user frames apart.
            return description && readValues ("TXXX:" + description->first, *encoding, description->second);
        }

        /** A comment with a description is a note of some program's, not the comment a listener reads. */
        bool readComment (Bytes body)
        {
            // Three language bytes follow the encoding byte, so the description starts at offset
            // 4; the check asks for at least one byte past them.
            const auto encoding = body.size > 4 ? encodingOf (body.data[0]) : std::nullopt;
            const auto description = encoding ? readTerminated (*encoding, body.skip (4)) : std::nullopt;

            if (! description)
                return false;

            // The comment text is everything after the description, with no terminator needed.
            const auto text = TagText::decode (*encoding, description->second.data, description->second.size);

            if (text && description->first.isEmpty())
                TagMapping::add (tags, TagMapping::Scheme::id3, "COMM", *text);

            // A comment with a description is still checked for valid text, so bad text fails the
            // tag even though the comment would not be kept.
            return text.has_value();
        }

        /** ID3v2.2's PIC names its picture's format in three letters where later ones give a MIME type. */
        std::optional<std::pair<juce::String, Bytes>> readMimeType (Bytes bytes)
        {
            if (version > 2)
                return readTerminated (Encoding::latin1, bytes);

            if (bytes.size < 3)
                return std::nullopt;

            const auto format = TagText::decode (Encoding::latin1, bytes.data, 3)->toLowerCase();
            // For example "JPG" becomes "image/jpeg" and "PNG" becomes "image/png".
            return std::make_pair ("image/" + (format == "jpg" ? juce::String ("jpeg") : format), bytes.skip (3));
        }

        bool readPicture (Bytes body)
        {
            const auto encoding = body.size > 0 ? encodingOf (body.data[0]) : std::nullopt;
            const auto mimeType = encoding ? readMimeType (body.skip (1)) : std::nullopt;

            // At least one byte must follow the MIME type to hold the picture type; an over-long
            // MIME type counts as malformed here, not as a picture TagSet refuses.
            if (! mimeType || mimeType->second.size < 1 || (size_t) mimeType->first.getNumBytesAsUTF8() > TagSet::maxMimeTypeBytes)
                return false;

            const auto description = readTerminated (*encoding, mimeType->second.skip (1));

            if (! description)
                return false;

            TagPicture picture;
            picture.mimeType = mimeType->first;
            // The picture type is the byte after the MIME type; the description follows it, and
            // the data is everything left.
            picture.pictureType = mimeType->second.data[0];
            picture.description = description->first;
            picture.data.append (description->second.data, description->second.size);
            // A refused picture does not fail the frame, so this returns true either way.
            tags.offerPicture (std::move (picture));
            return true;
        }

        TagSet& tags;
        const int version;
    };

    /** The frames after any extended header; nothing when that header runs past them. */
    std::optional<Bytes> skipExtendedHeader (Bytes body, int version)
    {
        if (body.size < 4)
            return std::nullopt;

        // ID3v2.3 counts the header without its size field, ID3v2.4 with it.
        const auto size = version == 3 ? (size_t) juce::ByteOrder::bigEndianInt (body.data) + 4 : (size_t) synchsafe (body.data);

        // In ID3v2.3 a size of 6 skips 10 bytes; a size under 4 could not even cover the size
        // field, and one past the body would read beyond the tag.
        if (size < 4 || size > body.size)
            return std::nullopt;

        return body.skip (size);
    }

    bool readV2Body (Bytes body, int version, uint8 flags, TagSet& tags)
    {
        // 0x80 means unsynchronisation in every version; 0x40 means compression in ID3v2.2 but an
        // extended header in ID3v2.3 and 2.4.
        const auto isUnsynchronised = (flags & 0x80) != 0;

        // ID3v2.2 defines no compression of a whole tag, so no tag that says it is compressed can be read.
        if (version == 2 && (flags & 0x40) != 0)
            return false;

        // ID3v2.3 unsynchronises the whole tag, ID3v2.4 each frame.
        std::vector<uint8> resynchronised;

        // resynchronised is declared outside this block so that the bytes body points to stay
        // alive until the frames are read.
        if (version == 3 && isUnsynchronised)
        {
            resynchronised = resynchronise (body);
            body = { resynchronised.data(), resynchronised.size() };
        }

        // The extended header is looked for after resynchronising, since in ID3v2.3 it is
        // unsynchronised as well.
        const auto frames = version > 2 && (flags & 0x40) != 0 ? skipExtendedHeader (body, version) : std::optional<Bytes> (body);
        return frames && Parser (tags, version).readFrames (*frames, isUnsynchronised);
    }
}

juce::int64 Id3Tag::sizeOf (const uint8* header)
{
    // Rejects anything that does not start with "ID3", that has a version or revision byte of
    // 0xff, or that has a size byte with its top bit set, since synchsafe bytes use only seven
    // bits.
    if (std::memcmp (header, "ID3", 3) != 0 || header[3] == 0xff || header[4] == 0xff
        || ((header[6] | header[7] | header[8] | header[9]) & 0x80) != 0)
        return 0;

    const auto hasFooter = (header[5] & 0x10) != 0;
    // Flag 0x10 adds a footer as long as the header: size bytes 00 00 02 01 give 10 + 257 = 267,
    // or 277 with a footer.
    return (juce::int64) headerBytes + synchsafe (header + 6) + (hasFooter ? (juce::int64) headerBytes : 0);
}

void Id3Tag::readV2 (const uint8* tag, size_t size, TagSet& tags)
{
    // sizeOf needs headerBytes bytes, so a shorter buffer is treated as no tag.
    const auto tagBytes = size >= headerBytes ? sizeOf (tag) : 0;
    const auto version = tagBytes > 0 ? (int) tag[3] : 0;

    if (tagBytes == 0 || (size_t) tagBytes > size || version < 2 || version > 4)
    {
        tags.markUnreadable();
        return;
    }

    // The body leaves out the header and footer; sizeOf has already shown that the tag fits in
    // size.
    const Bytes body { tag + headerBytes, (size_t) synchsafe (tag + 6) };

    if (! readV2Body (body, version, tag[5], tags))
        tags.markUnreadable();
}

bool Id3Tag::readV1 (const uint8* tag, TagSet& tags)
{
    // Returns false only when "TAG" is missing; blank fields just add nothing, since TagSet
    // refuses empty text.
    if (std::memcmp (tag, "TAG", 3) != 0)
        return false;

    using Field = TagSet::Field;
    // The offsets follow ID3v1's fixed layout: title at 3, artist at 33, album at 63, year at 93,
    // comment at 97 and genre at 127.
    const auto text = [&] (int start, int length) { return TagText::decodeUndeclared (tag + start, (size_t) length); };
    const auto* comment = tag + 97;

    // ID3v1.1 takes the comment's last two bytes for a nul and the track number.
    const auto hasTrack = comment[28] == 0 && comment[29] != 0;

    tags.add (Field::title, text (3, 30));
    tags.add (Field::artist, text (33, 30));
    tags.add (Field::album, text (63, 30));
    tags.add (Field::date, text (93, 4));
    tags.add (Field::comment, text (97, hasTrack ? 28 : 30));

    // A track byte of 0 means no track, which hasTrack already excludes.
    if (hasTrack)
        tags.add (Field::trackNumber, juce::String (comment[29]));

    // A genre number past the list, such as 255, gives an empty name, which TagSet::add refuses.
    tags.add (Field::genre, Id3Genre::nameOf (tag[127]));
    return true;
}
