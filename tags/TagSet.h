#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

/** A picture carried with a sound, such as its front cover. */
struct TagPicture
{
    juce::String mimeType;

    /** The picture's role as ID3 and FLAC number it: 3 is the front cover. */
    int pictureType = frontCover;

    juce::String description;
    juce::MemoryBlock data;

    static constexpr int frontCover = 3;
};

/** The tags of one sound in our own naming, whatever scheme the file used:
    the fields a player files music by, and one picture.

    The set is bounded, so that no file can make it grow without end: a text
    value over maxTextBytes or a picture over maxPictureBytes is dropped (never
    cut), and so is anything that would take the whole set past maxTotalBytes.
    A picture's description counts with its texts. A set whose source tag was
    malformed is marked unreadable: it keeps nothing, takes nothing more, and the
    sound converts without it.
*/
class TagSet
{
public:
    enum class Field
    {
        title,
        artist,
        album,
        albumArtist,
        trackNumber,
        trackTotal,
        discNumber,
        discTotal,
        date,
        genre,
        composer,
        comment,
        trackGain,
        trackPeak,
        albumGain,
        albumPeak
    };

    static constexpr int numFields = (int) Field::albumPeak + 1;

    /** The most a FLAC PICTURE block can hold, so every output can carry it. */
    static constexpr size_t maxPictureBytes = (1u << 24) - 1;
    static constexpr size_t maxTextBytes = 64 * 1024;

    /** A picture whose MIME type is longer than this names no real type. */
    static constexpr size_t maxMimeTypeBytes = 256;
    static constexpr size_t maxTotalBytes = 20 * 1024 * 1024;

    /** Adds a value of field, trimmed; several values are kept in their order
        (several artists, say). An empty value is ignored. Whether it was kept.
    */
    bool add (Field field, const juce::String& value);

    /** Adds a position such as "3/12" or "3": the number to numberField and,
        when given, the total to totalField.
    */
    void addPosition (Field numberField, Field totalField, const juce::String& position);

    /** The values of field, in the order they were added. */
    const juce::StringArray& getValues (Field field) const;

    /** The first value of field, or an empty string. */
    juce::String getFirst (Field field) const;

    /** Offers a picture: the first is kept, unless a front cover comes later.
        Whether it was kept.
    */
    bool offerPicture (TagPicture picture);

    const std::optional<TagPicture>& getPicture() const noexcept { return picture; }

    /** Empties the set and marks it as lost to a malformed tag. */
    void markUnreadable();

    bool isUnreadable() const noexcept { return unreadable; }
    bool isEmpty() const noexcept;

    /** The bytes the set holds: its texts as UTF-8 and its picture. */
    size_t getSize() const noexcept { return size; }

    bool operator== (const TagSet& other) const;
    bool operator!= (const TagSet& other) const { return ! operator== (other); }

private:
    bool fits (size_t bytes) const noexcept { return size + bytes <= maxTotalBytes; }

    static size_t bytesOf (const TagPicture& picture);

    std::array<juce::StringArray, numFields> values;
    std::optional<TagPicture> picture;
    size_t size = 0;
    bool unreadable = false;
};
