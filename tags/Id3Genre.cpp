/*
 * Turns ID3 genre values into names. names is indexed by genre number, so its order must not
 * change, and nameOf bounds-checks that index. resolve handles each form a genre frame can take: a
 * bare number, a "((" escape, a parenthesised reference with or without a name after it, or plain
 * text. It uses resolveReference for whatever sits inside the parentheses.
 */
#include "tags/Id3Genre.h"

namespace
{
    // clang-format off
    const char* const names[] = {
        "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
        "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
        "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk",
        "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise",
        "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic",
        "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta",
        "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes",
        "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock",
        "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival", "Celtic", "Bluegrass",
        "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic",
        "Humour", "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus", "Porn Groove",
        "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle",
        "Duet", "Punk Rock", "Drum Solo", "A capella", "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House", "Hardcore",
        "Terror", "Indie", "BritPop", "Afro-Punk", "Polsk Punk", "Beat", "Christian Gangsta Rap", "Heavy Metal", "Black Metal", "Crossover",
        "Contemporary Christian", "Christian Rock", "Merengue", "Salsa", "Thrash Metal", "Anime", "JPop", "Synthpop", "Abstract", "Art Rock",
        "Baroque", "Bhangra", "Big Beat", "Breakbeat", "Chillout", "Downtempo", "Dub", "EBM", "Eclectic", "Electro",
        "Electroclash", "Emo", "Experimental", "Garage", "Global", "IDM", "Illbient", "Industro-Goth", "Jam Band", "Krautrock",
        "Leftfield", "Lounge", "Math Rock", "New Romantic", "Nu-Breakz", "Post-Punk", "Post-Rock", "Psytrance", "Shoegaze", "Space Rock",
        "Trop Rock", "World Music", "Neoclassical", "Audiobook", "Audio Theatre", "Neue Deutsche Welle", "Podcast", "Indie Rock", "G-Funk", "Dubstep",
        "Garage Rock", "Psybient"
    };
    // clang-format on

    bool isNumber (const juce::String& text)
    {
        // At most three digits, so "255" counts as a number while "1000" and "-1" stay text, and
        // getIntValue cannot overflow.
        return text.isNotEmpty() && text.length() <= 3 && text.containsOnly ("0123456789");
    }

    /** A reference "(17)", "(RX)" or "(CR)" at the start of value as a name, if it is one. */
    juce::String resolveReference (const juce::String& reference)
    {
        if (reference == "RX")
            return "Remix";

        if (reference == "CR")
            return "Cover";

        // Anything else inside the parentheses, such as "abc", gives an empty name, which resolve
        // reads as no match.
        return isNumber (reference) ? Id3Genre::nameOf (reference.getIntValue()) : juce::String();
    }
}

juce::String Id3Genre::nameOf (int index)
{
    // A number past the list's end, such as 200, gives an empty string rather than a read past
    // names.
    return index >= 0 && index < (int) std::size (names) ? juce::String (names[index]) : juce::String();
}

juce::String Id3Genre::resolve (const juce::String& value)
{
    if (isNumber (value))
        return nameOf (value.getIntValue());

    // Drops only the first "(": "((live)" becomes "(live)".
    if (value.startsWith ("(("))
        return value.substring (1);

    // Text with no closed parenthesis after an opening one at its start, such as "Rock" or
    // "(Rock", is already a name.
    if (! value.startsWithChar ('(') || ! value.containsChar (')'))
        return value;

    // A name after the reference refines it, and is what the writer meant.
    const auto reference = value.substring (1).upToFirstOccurrenceOf (")", false, false);
    // For "(17)Stoner" reference is "17" and refinement is "Stoner"; for "(17)" refinement is
    // empty.
    const auto refinement = value.fromFirstOccurrenceOf (")", false, false);
    const auto name = resolveReference (reference);

    if (refinement.isNotEmpty())
        return refinement;

    // An unresolvable reference returns the value unchanged: "(99x)" stays "(99x)" and "(200)"
    // stays "(200)".
    return name.isNotEmpty() ? name : value;
}
