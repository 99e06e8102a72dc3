/*
 * Builds ID3v2, ID3v1 and Vorbis comment bytes by hand and checks what the parsers read from them.
 * It covers fields and pictures of each tag version and text encoding, the genre lookup, and
 * malformed input, which must mark a TagSet unreadable and leave it empty. The helpers in the
 * anonymous namespace lay out frames and tags byte by byte for each version, so each case states
 * its input exactly. TagSet's size bounds are checked last: values past a bound are dropped whole,
 * never cut.
 */
#include "tags/FlacPicture.h"
#include "tags/Id3Genre.h"
#include "tags/Id3Tag.h"
#include "tags/VorbisComment.h"

#include <gtest/gtest.h>

namespace
{
    using Bytes = std::vector<juce::uint8>;
    using Field = TagSet::Field;

    // Concatenation, so that cases can be written as sums of parts; a is taken by value, extended
    // and returned.
    Bytes operator+ (Bytes a, const Bytes& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    }

    Bytes bytesOf (const std::string& text)
    {
        return Bytes (text.begin(), text.end());
    }

    // Gives the low count bytes of value, most significant first: bigEndian(0x0102, 2) gives 01
    // 02. With a count of 3 the top byte is dropped, as the 3-byte size of a v2.2 frame needs.
    Bytes bigEndian (juce::uint32 value, int count = 4)
    {
        Bytes bytes;

        for (int shift = 8 * (count - 1); shift >= 0; shift -= 8)
            bytes.push_back ((juce::uint8) (value >> shift));

        return bytes;
    }

    // Seven bits go in each byte and the high bit stays clear, as ID3v2 stores the tag size and
    // v2.4 frame sizes: 300 (0x12C) becomes 00 00 02 2C.
    Bytes synchsafe (juce::uint32 value)
    {
        return { (juce::uint8) ((value >> 21) & 0x7f), (juce::uint8) ((value >> 14) & 0x7f), (juce::uint8) ((value >> 7) & 0x7f), (juce::uint8) (value & 0x7f) };
    }

    /** UTF-16 of text, in the order asked, with or without a byte order mark. */
    Bytes utf16 (const juce::String& text, bool isBigEndian, bool withMark)
    {
        Bytes bytes;
        // Each code unit is written as two bytes, high byte first when big-endian, so the mark
        // 0xfeff becomes FE FF big-endian and FF FE little-endian.
        const auto add = [&] (juce::uint16 unit) {
            bytes.push_back ((juce::uint8) (isBigEndian ? unit >> 8 : unit));
            bytes.push_back ((juce::uint8) (isBigEndian ? unit : unit >> 8));
        };

        if (withMark)
            add (0xfeff);

        // Walks the UTF-16 units up to the terminating zero, which is not written, so a character
        // outside the basic plane gives both of its surrogate units.
        for (auto* unit = text.toUTF16().getAddress(); *unit != 0; ++unit)
            add ((juce::uint16) *unit);

        return bytes;
    }

    // The frame header depends on the version. v2.2 has a three-letter id and a 3-byte size with
    // no flags. v2.3 has a plain 4-byte size and v2.4 a synchsafe one, and both are then followed
    // by a status byte of 0 and the given format flags byte.
    Bytes frame (int version, const std::string& id, const Bytes& body, juce::uint8 formatFlags = 0)
    {
        const auto size = (juce::uint32) body.size();

        if (version == 2)
            return bytesOf (id) + bigEndian (size, 3) + body;

        return bytesOf (id) + (version == 3 ? bigEndian (size) : synchsafe (size)) + Bytes { 0, formatFlags } + body;
    }

    // The 10-byte tag header: "ID3", the major version, revision 0, the flags, and the synchsafe
    // size of the body, which does not count the header.
    Bytes tag (int version, const Bytes& body, juce::uint8 flags = 0)
    {
        return bytesOf ("ID3") + Bytes { (juce::uint8) version, 0, flags } + synchsafe ((juce::uint32) body.size()) + body;
    }

    // Runs the v2 reader over the whole buffer into a fresh TagSet and returns the set whatever
    // the reader's result.
    TagSet readV2 (const Bytes& bytes)
    {
        TagSet tags;
        Id3Tag::readV2 (bytes.data(), bytes.size(), tags);
        return tags;
    }

    // Encoding byte 0 (Latin-1) followed by the text, with no terminator.
    const Bytes latin1Title = { 0, 'T', 'i', 't', 'l', 'e' };

    /** Unsynchronisation as a writer does it: a nul after every 0xff. */
    Bytes unsynchronise (const Bytes& bytes)
    {
        // Every 0xff gains a nul, so 41 FF 42 becomes 41 FF 00 42, and the reader must drop that
        // nul to recover the text.
        Bytes out;

        for (auto byte : bytes)
        {
            out.push_back (byte);

            if (byte == 0xff)
                out.push_back (0);
        }

        return out;
    }
}

TEST (Id3Tag, ReadsEachVersionEncodingAndFrame)
{
    // Non-Latin texts, used to check each UTF-16 byte order, UTF-16 without a mark, and UTF-8.
    const auto sigur = juce::String (juce::CharPointer_UTF8 ("Sigur R\xc3\xb3s"));
    const auto sakamoto = juce::String (juce::CharPointer_UTF8 ("\xe5\x9d\x82\xe6\x9c\xac\xe9\xbe\x8d\xe4\xb8\x80"));
    const auto mumiy = juce::String (juce::CharPointer_UTF8 ("\xd0\x9c\xd1\x83\xd0\xbc\xd0\xb8\xd0\xb9 \xd0\xa2\xd1\x80\xd0\xbe\xd0\xbb\xd0\xbb\xd1\x8c"));
    const auto emoji = juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb8"));
    const auto yHigh = Bytes { 0xff }; // a byte that unsynchronisation follows with a nul

    struct Case
    {
        const char* name;
        Bytes tag;
        Field field;
        juce::String value;
    };

    // Each case is one tag, and value is what getFirst must give for field. "v2.4 second value"
    // expects only the first of the nul-separated values. "v2.4 data length indicator" puts
    // synchsafe 6, the length of latin1Title, before the text. The v2.3 extended header gives a
    // size of 6 followed by 6 bytes, while the v2.4 one counts its own 4-byte size, so 2 bytes
    // follow it. The compressed TIT2 is passed over, which leaves the title empty without making
    // the set unreadable.
    const Case cases[] = {
        { "v2.2 three-letter id", tag (2, frame (2, "TT2", latin1Title)), Field::title, "Title" },
        { "v2.2 genre", tag (2, frame (2, "TCO", bytesOf (std::string ("\0(17)", 5)))), Field::genre, "Rock" },
        { "v2.3 Latin-1", tag (3, frame (3, "TPE1", Bytes { 0, 'B', 0xe9, 'b', 0xe9 })), Field::artist, juce::String (juce::CharPointer_UTF8 ("B\xc3\xa9"
                                                                                                                                              "b\xc3\xa9")) },
        { "v2.3 UTF-16 little-endian with its mark", tag (3, frame (3, "TPE1", Bytes { 1 } + utf16 (sigur, false, true))), Field::artist, sigur },
        { "v2.3 UTF-16 big-endian with its mark", tag (3, frame (3, "TPE1", Bytes { 1 } + utf16 (sakamoto, true, true))), Field::artist, sakamoto },
        { "v2.3 UTF-16 without a mark", tag (3, frame (3, "TPE1", Bytes { 1 } + utf16 (mumiy, false, false))), Field::artist, mumiy },
        { "v2.3 UTF-16 surrogate pair", tag (3, frame (3, "TIT2", Bytes { 1 } + utf16 (emoji, false, true))), Field::title, emoji },
        { "v2.4 UTF-16BE", tag (4, frame (4, "TALB", Bytes { 2 } + utf16 (mumiy, true, false))), Field::album, mumiy },
        { "v2.4 UTF-8", tag (4, frame (4, "TPE1", Bytes { 3 } + bytesOf (sakamoto.toStdString()))), Field::artist, sakamoto },
        { "v2.4 second value", tag (4, frame (4, "TPE1", Bytes { 3 } + bytesOf (std::string ("A\0B", 3)))), Field::artist, "A" },
        { "genre by number", tag (3, frame (3, "TCON", bytesOf (std::string ("\0"
                                                                             "17",
                                                                             3)))),
          Field::genre, "Rock" },
        { "genre by reference and name", tag (3, frame (3, "TCON", bytesOf (std::string ("\0(17)Stoner", 11)))), Field::genre, "Stoner" },
        { "genre remix", tag (3, frame (3, "TCON", bytesOf (std::string ("\0(RX)", 5)))), Field::genre, "Remix" },
        { "genre by name", tag (3, frame (3, "TCON", bytesOf (std::string ("\0Jazz", 5)))), Field::genre, "Jazz" },
        { "track and total", tag (3, frame (3, "TRCK", bytesOf (std::string ("\0"
                                                                             "3/12",
                                                                             5)))),
          Field::trackTotal, "12" },
        { "disc", tag (4, frame (4, "TPOS", bytesOf (std::string ("\0"
                                                                  "2/2",
                                                                  4)))),
          Field::discNumber, "2" },
        { "year", tag (3, frame (3, "TYER", bytesOf (std::string ("\0"
                                                                  "1999",
                                                                  5)))),
          Field::date, "1999" },
        { "ReplayGain in TXXX", tag (3, frame (3, "TXXX", bytesOf (std::string ("\0replaygain_track_gain\0-6.5 dB", 30)))), Field::trackGain, "-6.5 dB" },
        { "comment without description", tag (3, frame (3, "COMM", bytesOf (std::string ("\0eng\0Nice", 9)))), Field::comment, "Nice" },
        { "UTF-16 comment", tag (3, frame (3, "COMM", Bytes { 1, 'e', 'n', 'g' } + utf16 ("", false, true) + Bytes { 0, 0 } + utf16 (sigur, false, true))), Field::comment, sigur },
        { "v2.3 whole tag unsynchronised", tag (3, unsynchronise (frame (3, "TIT2", Bytes { 0, 'A' } + yHigh + bytesOf ("B"))), 0x80), Field::title, juce::String::charToString (L'A') + juce::String::charToString (0xff) + "B" },
        { "v2.4 frame unsynchronised", tag (4, frame (4, "TIT2", unsynchronise (Bytes { 0, 'A' } + yHigh + bytesOf ("B")), 0x02)), Field::title, juce::String::charToString (L'A') + juce::String::charToString (0xff) + "B" },
        { "v2.4 data length indicator", tag (4, frame (4, "TIT2", synchsafe (6) + latin1Title, 0x01)), Field::title, "Title" },
        { "v2.3 extended header", tag (3, bigEndian (6) + Bytes (6, 0) + frame (3, "TIT2", latin1Title), 0x40), Field::title, "Title" },
        { "v2.4 extended header", tag (4, synchsafe (6) + Bytes { 1, 0 } + frame (4, "TIT2", latin1Title), 0x40), Field::title, "Title" },
        { "after padding and an unknown frame", tag (3, frame (3, "PRIV", bytesOf ("x")) + frame (3, "TIT2", latin1Title) + Bytes (20, 0)), Field::title, "Title" },
        { "a compressed frame passed over", tag (3, frame (3, "TIT2", latin1Title, 0x80) + frame (3, "TPE1", latin1Title)), Field::title, "" },
    };

    // A case passes only if the set is readable and holds exactly the expected value; the failure
    // message carries the case's name.
    for (const auto& c : cases)
    {
        const auto tags = readV2 (c.tag);
        EXPECT_FALSE (tags.isUnreadable()) << c.name;
        EXPECT_EQ (tags.getFirst (c.field), c.value) << c.name;
    }
}

TEST (Id3Tag, PicturesOfEachVersion)
{
    // Not a whole image: it starts like a PNG and holds 0xff and a nul, so the reader must take
    // the data by its length and stop at neither byte.
    const Bytes png = { 0x89, 'P', 'N', 'G', 0xff, 0 };

    struct Case
    {
        const char* name;
        Bytes tag;
        const char* mimeType;
    };

    // An APIC body is an encoding byte, a nul-ended MIME type, picture type 3, a description and
    // the data. PIC has a three-letter format in place of the MIME type, which the reader must
    // turn into a MIME type. The lengths given to std::string count the embedded nuls: 1+9+1+1+5+1
    // = 18 for the first case.
    const Case cases[] = {
        { "APIC", tag (3, frame (3, "APIC", bytesOf (std::string ("\0image/png\0\x03"
                                                                  "cover\0",
                                                                  18))
                                                + png)),
          "image/png" },
        { "APIC in UTF-16", tag (4, frame (4, "APIC", bytesOf (std::string ("\x01image/png\0\x03", 12)) + utf16 ("cover", false, true) + Bytes { 0, 0 } + png)), "image/png" },
        { "PIC", tag (2, frame (2, "PIC", bytesOf (std::string ("\0PNG\x03"
                                                                "cover\0",
                                                                11))
                                              + png)),
          "image/png" },
        { "PIC JPG", tag (2, frame (2, "PIC", bytesOf (std::string ("\0JPG\x03\0", 6)) + png)), "image/jpeg" },
    };

    // Every case gives picture type 3, which must read as frontCover, and data equal to the bytes
    // after the description.
    for (const auto& c : cases)
    {
        const auto tags = readV2 (c.tag);
        ASSERT_TRUE (tags.getPicture().has_value()) << c.name;
        EXPECT_EQ (tags.getPicture()->mimeType, c.mimeType) << c.name;
        EXPECT_EQ (tags.getPicture()->pictureType, TagPicture::frontCover) << c.name;
        EXPECT_EQ (tags.getPicture()->data, juce::MemoryBlock (png.data(), png.size())) << c.name;
    }
}

TEST (Id3Tag, MalformedTagsAreUnreadable)
{
    // Cutting two bytes from the end leaves the header claiming two bytes more than follow it.
    const auto title = frame (3, "TIT2", latin1Title);
    auto claimsMore = tag (3, title);
    claimsMore.resize (claimsMore.size() - 2);

    struct Case
    {
        const char* name;
        Bytes tag;
    };

    // Each case has one fault. 7f 7f 7f 7f is the largest synchsafe size, 2^28 - 1. A frame size
    // of 1000 or an extended header size of 600 is far beyond the tag's bytes. FF FE 'A' 0 'B'
    // leaves an odd byte after the mark. C3 28 lacks a continuation byte. An unsynchronised frame
    // that ends in 0xff has no byte after it.
    const Case cases[] = {
        { "a tag larger than its bytes", claimsMore },
        { "a size field of 256 MB", bytesOf ("ID3") + Bytes { 3, 0, 0, 0x7f, 0x7f, 0x7f, 0x7f } + title },
        { "a frame running out of the tag", tag (3, bytesOf ("TIT2") + bigEndian (1000) + Bytes { 0, 0 } + latin1Title) },
        { "a frame id that is none", tag (3, frame (3, "T\x01T2", latin1Title)) },
        { "an unknown version", tag (5, title) },
        { "an unknown encoding", tag (3, frame (3, "TIT2", Bytes { 4, 'A' })) },
        { "a TXXX with no terminator", tag (3, frame (3, "TXXX", bytesOf (std::string ("\0replaygain_track_gain", 22)))) },
        { "UTF-16 of an odd byte count", tag (3, frame (3, "TIT2", Bytes { 1, 0xff, 0xfe, 'A', 0, 'B' })) },
        { "invalid UTF-8", tag (4, frame (4, "TIT2", Bytes { 3, 0xc3, 0x28 })) },
        { "an APIC whose MIME type is 10 KB long", tag (3, frame (3, "APIC", Bytes { 0 } + Bytes (10240, 'a') + Bytes { 0, 3, 0, 1, 2 })) },
        { "an APIC without its MIME type's end", tag (3, frame (3, "APIC", bytesOf (std::string ("\0image/png", 10)))) },
        { "unsynchronised frames cut mid-byte", tag (4, frame (4, "TIT2", Bytes { 1, 0xff }, 0x02)) },
        { "an extended header larger than the tag", tag (3, bigEndian (600) + frame (3, "TIT2", latin1Title), 0x40) },
        { "a data length indicator without its bytes", tag (4, frame (4, "TIT2", Bytes { 0, 0 }, 0x01)) },
        { "a comment without its language", tag (3, frame (3, "COMM", Bytes { 0, 'e' })) },
    };

    // A bad case must both mark the set unreadable and leave it empty, so nothing read before the
    // fault is kept.
    for (const auto& c : cases)
    {
        const auto tags = readV2 (c.tag);
        EXPECT_TRUE (tags.isUnreadable()) << c.name;
        EXPECT_TRUE (tags.isEmpty()) << c.name;
    }
}

TEST (Id3Tag, VersionOneAndOnePointOne)
{
    // Pads text with nuls, or cuts it, to a fixed ID3v1 field width.
    const auto field = [] (const std::string& text, size_t length) {
        auto bytes = bytesOf (text);
        bytes.resize (length, 0);
        return bytes;
    };

    // The 128-byte v1 layout: "TAG", then title, artist and album of 30 bytes each, a 4-byte year,
    // a 30-byte comment and a genre byte, here 17.
    const auto v1 = bytesOf ("TAG") + field ("Title", 30) + field ("Artist", 30) + field ("Album", 30) + bytesOf ("1987")
                  + field ("Comment", 30) + Bytes { 17 };
    // v1.1 reads the comment's last two bytes as a nul and track number 7; a genre byte of 255
    // reads as no genre.
    const auto v11 = bytesOf ("TAG") + field ("Title", 30) + field ("Artist", 30) + field ("Album", 30) + bytesOf ("1987")
                   + field ("Comment", 28) + Bytes { 0, 7, 255 };

    TagSet tags;
    ASSERT_TRUE (Id3Tag::readV1 (v1.data(), tags));
    EXPECT_EQ (tags.getFirst (Field::title), "Title");
    EXPECT_EQ (tags.getFirst (Field::artist), "Artist");
    EXPECT_EQ (tags.getFirst (Field::album), "Album");
    EXPECT_EQ (tags.getFirst (Field::date), "1987");
    EXPECT_EQ (tags.getFirst (Field::comment), "Comment");
    EXPECT_EQ (tags.getFirst (Field::genre), "Rock");
    EXPECT_EQ (tags.getFirst (Field::trackNumber), "");

    TagSet tags11;
    ASSERT_TRUE (Id3Tag::readV1 (v11.data(), tags11));
    EXPECT_EQ (tags11.getFirst (Field::trackNumber), "7");
    EXPECT_EQ (tags11.getFirst (Field::genre), "");

    TagSet none;
    // 128 nul bytes have no "TAG" marker, so the read fails.
    EXPECT_FALSE (Id3Tag::readV1 (Bytes (128, 0).data(), none));
}

TEST (Id3Genre, ReferencesAndNumbers)
{
    // Numbers and parenthesised references both resolve to names. 192 is past the list and gives
    // an empty name, an unknown reference such as (999) is kept as written, and a doubled opening
    // parenthesis stands for one, leaving (Disco) Fever.
    const std::pair<const char*, const char*> cases[] = {
        { "0", "Blues" }, { "17", "Rock" }, { "(17)", "Rock" }, { "(79)", "Hard Rock" }, { "(80)", "Folk" }, { "147", "Synthpop" }, { "191", "Psybient" }, { "192", "" }, { "(CR)", "Cover" }, { "((Disco) Fever", "(Disco) Fever" }, { "(999)", "(999)" }, { "Trip-Hop", "Trip-Hop" }
    };

    for (const auto& [value, name] : cases)
        EXPECT_EQ (Id3Genre::resolve (value), name) << value;
}

namespace
{
    // The FLAC picture block: the type, then a length-prefixed MIME type and description, width 1,
    // height 1, depth 24, colours 0, and finally the data's length and the data, all integers
    // big-endian.
    Bytes flacPicture (juce::uint32 type, const std::string& mimeType, const std::string& description, const Bytes& data)
    {
        return bigEndian (type) + bigEndian ((juce::uint32) mimeType.size()) + bytesOf (mimeType) + bigEndian ((juce::uint32) description.size())
             + bytesOf (description) + bigEndian (1) + bigEndian (1) + bigEndian (24) + bigEndian (0) + bigEndian ((juce::uint32) data.size()) + data;
    }

    // Feeds each entry to VorbisComment::addEntry in turn, with no count or vendor string.
    TagSet readEntries (const std::vector<std::string>& entries)
    {
        TagSet tags;

        for (const auto& entry : entries)
            VorbisComment::addEntry (tags, reinterpret_cast<const juce::uint8*> (entry.data()), entry.size());

        return tags;
    }

    std::string base64 (const Bytes& bytes)
    {
        return juce::Base64::toBase64 (bytes.data(), bytes.size()).toStdString();
    }
}

TEST (VorbisComment, FieldsAndPicture)
{
    const Bytes jpeg = { 0xff, 0xd8, 0xff, 0xe0, 1, 2, 3 };
    // Keys match in any case and repeat into several values. TRACKNUMBER 3/9 splits into a number
    // and a total, and ENCODER is not among the fields checked.
    const auto tags = readEntries ({ "TITLE=T", "artist=A1", "ARTIST=A2", "TRACKNUMBER=3/9", "DISCTOTAL=2", "ENCODER=x",
                                     "REPLAYGAIN_ALBUM_PEAK=0.98", "METADATA_BLOCK_PICTURE=" + base64 (flacPicture (3, "image/jpeg", "front", jpeg)) });

    EXPECT_FALSE (tags.isUnreadable());
    EXPECT_EQ (tags.getFirst (Field::title), "T");
    EXPECT_EQ (tags.getValues (Field::artist), juce::StringArray ({ "A1", "A2" }));
    EXPECT_EQ (tags.getFirst (Field::trackNumber), "3");
    EXPECT_EQ (tags.getFirst (Field::trackTotal), "9");
    EXPECT_EQ (tags.getFirst (Field::discTotal), "2");
    EXPECT_EQ (tags.getFirst (Field::albumPeak), "0.98");
    ASSERT_TRUE (tags.getPicture().has_value());
    EXPECT_EQ (tags.getPicture()->mimeType, "image/jpeg");
    EXPECT_EQ (tags.getPicture()->description, "front");
    EXPECT_EQ (tags.getPicture()->data, juce::MemoryBlock (jpeg.data(), jpeg.size()));
}

TEST (VorbisComment, MalformedEntriesAreUnreadable)
{
    auto overrun = flacPicture (3, "image/png", "", { 1, 2, 3 });
    // With "image/png" and an empty description, the block ends with the 4-byte data length and 3
    // bytes of data, so size - 4 is the length's last byte. Setting it to 9 claims more than
    // remains.
    overrun[overrun.size() - 4] = 9; // a data length past the block

    const std::pair<const char*, std::string> cases[] = {
        { "no equals sign", "TITLE" },
        { "not UTF-8", "TITLE=\xc3\x28" },
        { "a nul inside", std::string ("TITLE=A\0B", 9) },
        { "a base64 picture that is not base64", "METADATA_BLOCK_PICTURE=%%%not base64%%%" },
        { "a picture whose lengths overrun it", "METADATA_BLOCK_PICTURE=" + base64 (overrun) },
        { "a picture whose MIME length overruns it", "METADATA_BLOCK_PICTURE=" + base64 (bigEndian (3) + bigEndian (0xffffffff)) },
    };

    for (const auto& [name, entry] : cases)
    {
        // A good entry before the bad one and another after it check that the fault drops what was
        // already read and blocks what follows.
        const auto tags = readEntries ({ "TITLE=kept before", entry, "ARTIST=not after" });
        EXPECT_TRUE (tags.isUnreadable()) << name;
        EXPECT_TRUE (tags.isEmpty()) << name;
    }
}

TEST (TagSet, BoundsDropRatherThanCut)
{
    TagSet tags;
    // Exactly maxTextBytes of one-byte characters is accepted, and one byte more is refused whole.
    EXPECT_TRUE (tags.add (Field::title, juce::String::repeatedString ("a", (int) TagSet::maxTextBytes)));
    EXPECT_FALSE (tags.add (Field::artist, juce::String::repeatedString ("a", (int) TagSet::maxTextBytes + 1)));

    TagPicture big;
    // A picture one byte over maxPictureBytes is refused, as is one whose MIME type is one byte
    // over its bound.
    big.data.setSize (TagSet::maxPictureBytes + 1);
    EXPECT_FALSE (tags.offerPicture (big));

    TagPicture longType;
    longType.data.setSize (1);
    longType.mimeType = juce::String::repeatedString ("a", (int) TagSet::maxMimeTypeBytes + 1);
    EXPECT_FALSE (tags.offerPicture (longType));

    // A front cover replaces another picture, and nothing replaces it.
    TagPicture other, cover, later;
    other.pictureType = 4;
    other.data.setSize (2);
    cover.data.setSize (3);
    later.data.setSize (4);
    EXPECT_TRUE (tags.offerPicture (other));
    EXPECT_TRUE (tags.offerPicture (cover));
    EXPECT_FALSE (tags.offerPicture (later));
    // The size counts texts and picture data: maxTextBytes from the title plus the cover's 3
    // bytes; the refused artist and pictures add nothing.
    EXPECT_EQ (tags.getPicture()->data.getSize(), 3u);
    EXPECT_EQ (tags.getSize(), TagSet::maxTextBytes + 3);

    // Texts up to the whole set's bound, and no further.
    for (int i = 0; i < 400 && tags.add (Field::comment, juce::String::repeatedString (juce::String (i % 10), 60000)); ++i)
        ;
    EXPECT_LE (tags.getSize(), TagSet::maxTotalBytes);
    EXPECT_GT (tags.getSize(), TagSet::maxTotalBytes - 60000);

    // Once marked unreadable, the set is empty and refuses any later add.
    tags.markUnreadable();
    EXPECT_FALSE (tags.add (Field::title, "after"));
    EXPECT_TRUE (tags.isEmpty());
}
