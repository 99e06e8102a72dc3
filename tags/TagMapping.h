#pragma once

#include "tags/TagSet.h"

#include <optional>

/** The one table between our tag fields and each naming scheme's keys: which
    ID3 frame, Vorbis comment field, MP4 atom, ASF attribute, APEv2 item, RIFF
    INFO chunk, FFmpeg metadata key and AIFF text chunk carries each field.

    Only what the table names is carried. Whatever else a file's tag holds
    (encoder settings, priming and padding notes, anything that describes how
    the old file was coded) is dropped on the way in.
*/
namespace TagMapping
{
    enum class Scheme
    {
        id3, // frame ids; a TXXX frame as "TXXX:" and its description
        vorbis,
        mp4,
        asf,
        ape,
        riffInfo,
        ffmpeg,
        aiff // the text chunks NAME, AUTH and ANNO
    };

    /** Adds value, found under key in scheme, to tags: a position such as
        "3/12" to its number and total. Whether the key names a field we carry.
        Keys are matched as their scheme does: ID3 frames, MP4 atoms, RIFF and
        AIFF chunks exactly, the others whatever their case.
    */
    bool add (TagSet& tags, Scheme scheme, const juce::String& key, const juce::String& value);

    /** The total that goes with a number field (track, disc); none for another field. */
    std::optional<TagSet::Field> totalOf (TagSet::Field field);

    /** The key a writer of scheme uses for field; empty where the scheme has
        none (a total that the scheme writes with its number, say).
    */
    juce::String keyOf (TagSet::Field field, Scheme scheme);

    /** Whether scheme writes field's number and total as one "n/total" value
        under the number field's key.
    */
    bool joinsPosition (TagSet::Field field, Scheme scheme);
}
