/*
 * Maps the keys of each tag scheme to TagSet fields through one table, read row by row. add finds
 * the first row whose column for the scheme matches the key by the rules in matches, then passes
 * the value to TagSet, splitting a track or disc position into number and total. keyOf goes the
 * other way and returns a column's first key for writing. totalOf and joinsPosition describe how
 * number and total pair up.
 */
#include "tags/TagMapping.h"

namespace
{
    using Field = TagSet::Field;
    using Scheme = TagMapping::Scheme;

    // Relies on aiff being Scheme's last value, so numSchemes is 8 and each Row holds one column
    // per scheme.
    constexpr int numSchemes = (int) Scheme::aiff + 1;

    /** A field's keys, one column per scheme in Scheme's order. A column may
        name several keys apart by "|": the first is written, any is read.
        An empty column: the scheme does not carry the field.
    */
    struct Row
    {
        Field field;
        // The columns must follow Scheme's order, since keysOf indexes this array by the scheme's
        // value.
        const char* keys[numSchemes];
    };

    // clang-format off
    const Row table[] = {
        //                         ID3                              Vorbis comment                      MP4          ASF               APEv2                   RIFF INFO    FFmpeg                   AIFF
        { Field::title,       { "TIT2",                          "TITLE",                            "\xc2\xa9nam", "Title",          "Title",                "INAM",      "title", "NAME" } },
        { Field::artist,      { "TPE1",                          "ARTIST",                           "\xc2\xa9" "ART", "Author",      "Artist",               "IART",      "artist", "AUTH" } },
        { Field::album,       { "TALB",                          "ALBUM",                            "\xc2\xa9" "alb", "WM/AlbumTitle", "Album",              "IPRD",      "album", "" } },
        { Field::albumArtist, { "TPE2",                          "ALBUMARTIST|ALBUM ARTIST",         "aART",        "WM/AlbumArtist", "Album Artist",         "",          "album_artist", "" } },
        { Field::trackNumber, { "TRCK",                          "TRACKNUMBER",                      "trkn",        "WM/TrackNumber", "Track",                "ITRK|IPRT", "track", "" } },
        { Field::trackTotal,  { "",                              "TRACKTOTAL|TOTALTRACKS",           "",            "",               "",                     "",          "tracktotal|totaltracks", "" } },
        { Field::discNumber,  { "TPOS",                          "DISCNUMBER",                       "disk",        "WM/PartOfSet",   "Disc",                 "",          "disc", "" } },
        { Field::discTotal,   { "",                              "DISCTOTAL|TOTALDISCS",             "",            "",               "",                     "",          "disctotal|totaldiscs", "" } },
        { Field::date,        { "TDRC|TYER",                     "DATE",                             "\xc2\xa9" "day", "WM/Year",     "Year",                 "ICRD",      "date", "" } },
        { Field::genre,       { "TCON",                          "GENRE",                            "\xc2\xa9gen", "WM/Genre",       "Genre",                "IGNR",      "genre", "" } },
        { Field::composer,    { "TCOM",                          "COMPOSER",                         "\xc2\xa9wrt", "WM/Composer",    "Composer",             "",          "composer", "" } },
        { Field::comment,     { "COMM",                          "COMMENT|DESCRIPTION",              "\xc2\xa9" "cmt", "Description", "Comment",              "ICMT",      "comment", "ANNO" } },
        { Field::trackGain,   { "TXXX:REPLAYGAIN_TRACK_GAIN",    "REPLAYGAIN_TRACK_GAIN",            "",            "replaygain_track_gain", "REPLAYGAIN_TRACK_GAIN", "", "replaygain_track_gain", "" } },
        { Field::trackPeak,   { "TXXX:REPLAYGAIN_TRACK_PEAK",    "REPLAYGAIN_TRACK_PEAK",            "",            "replaygain_track_peak", "REPLAYGAIN_TRACK_PEAK", "", "replaygain_track_peak", "" } },
        { Field::albumGain,   { "TXXX:REPLAYGAIN_ALBUM_GAIN",    "REPLAYGAIN_ALBUM_GAIN",            "",            "replaygain_album_gain", "REPLAYGAIN_ALBUM_GAIN", "", "replaygain_album_gain", "" } },
        { Field::albumPeak,   { "TXXX:REPLAYGAIN_ALBUM_PEAK",    "REPLAYGAIN_ALBUM_PEAK",            "",            "replaygain_album_peak", "REPLAYGAIN_ALBUM_PEAK", "", "replaygain_album_peak", "" } },
    };
    // clang-format on

    juce::StringArray keysOf (const Row& row, Scheme scheme)
    {
        // "TRACKTOTAL|TOTALTRACKS" gives two keys; the split is redone on every call.
        return juce::StringArray::fromTokens (juce::CharPointer_UTF8 (row.keys[(int) scheme]), "|", {});
    }

    /** ID3 frame ids, MP4 atoms and RIFF and AIFF chunk ids are exact; ID3's own
        descriptions, and the other schemes' names, are matched whatever their case.
    */
    bool matches (const juce::String& key, const juce::String& wanted, Scheme scheme)
    {
        // TXXX keys match their description whatever its case but need the exact "TXXX:" prefix,
        // so "TXXX:replaygain_track_gain" matches while "txxx:REPLAYGAIN_TRACK_GAIN" does not.
        if (scheme == Scheme::id3 && wanted.startsWith ("TXXX:"))
            return key.startsWith ("TXXX:") && key.equalsIgnoreCase (wanted);

        // So "tit2" does not find the title, while the Vorbis keys "Title" and "TITLE" both do.
        if (scheme == Scheme::id3 || scheme == Scheme::mp4 || scheme == Scheme::riffInfo || scheme == Scheme::aiff)
            return key == wanted;

        return key.equalsIgnoreCase (wanted);
    }

    const Row* find (Scheme scheme, const juce::String& key)
    {
        // Rows are searched in table order and the first match wins.
        for (const auto& row : table)
            for (const auto& wanted : keysOf (row, scheme))
                if (matches (key, wanted, scheme))
                    return &row;

        return nullptr;
    }
}

bool TagMapping::add (TagSet& tags, Scheme scheme, const juce::String& key, const juce::String& value)
{
    const auto* row = find (scheme, key);

    // An unknown key returns false without touching tags, which is how everything outside the
    // table is dropped.
    if (row == nullptr)
        return false;

    // Every scheme may hold "3/12" where a number is due.
    if (const auto total = totalOf (row->field))
        tags.addPosition (row->field, *total, value);
    else
        tags.add (row->field, value);

    // True means only that the key was recognised; TagSet may still have refused the value.
    return true;
}

std::optional<TagSet::Field> TagMapping::totalOf (TagSet::Field field)
{
    if (field == Field::trackNumber)
        return Field::trackTotal;

    if (field == Field::discNumber)
        return Field::discTotal;

    // Only the track and disc numbers have totals.
    return std::nullopt;
}

juce::String TagMapping::keyOf (TagSet::Field field, Scheme scheme)
{
    for (const auto& row : table)
        if (row.field == field)
            return keysOf (row, scheme)[0];

    return {};
}

bool TagMapping::joinsPosition (TagSet::Field field, Scheme scheme)
{
    // Only these four schemes write "3/12" under the number's key; the others have separate total
    // keys or none.
    const auto joining = scheme == Scheme::id3 || scheme == Scheme::mp4 || scheme == Scheme::ape || scheme == Scheme::ffmpeg;
    return joining && totalOf (field).has_value();
}
