/*
 * Holds tag values per field and at most one picture, and counts the UTF-8 bytes of everything
 * held in size, so limits apply to the whole set. Once markUnreadable is called, the set is
 * cleared and refuses every later value and picture.
 */
#include "tags/TagSet.h"

bool TagSet::add (Field field, const juce::String& value)
{
    const auto text = value.trim();
    const auto bytes = text.getNumBytesAsUTF8();

    // Values are trimmed first, so whitespace-only text is refused; size grows only by what is
    // actually stored.
    if (unreadable || text.isEmpty() || bytes > maxTextBytes || ! fits (bytes))
        return false;

    values[(size_t) field].add (text);
    size += bytes;
    return true;
}

void TagSet::addPosition (Field numberField, Field totalField, const juce::String& position)
{
    const auto number = position.upToFirstOccurrenceOf ("/", false, false);
    // "3/12" gives number "3" and total "12"; "3" leaves the total empty, which add refuses.
    const auto total = position.fromFirstOccurrenceOf ("/", false, false);

    add (numberField, number);
    add (totalField, total);
}

const juce::StringArray& TagSet::getValues (Field field) const
{
    return values[(size_t) field];
}

juce::String TagSet::getFirst (Field field) const
{
    const auto& fieldValues = getValues (field);
    return fieldValues.isEmpty() ? juce::String() : fieldValues[0];
}

bool TagSet::offerPicture (TagPicture offered)
{
    // A front cover replaces a held picture that is not one; otherwise the first picture offered
    // stays.
    const auto replaces = picture.has_value() && offered.pictureType == TagPicture::frontCover
                       && picture->pictureType != TagPicture::frontCover;

    if (picture.has_value() && ! replaces)
        return false;

    // The held picture's bytes are taken off so that a replacement is checked by the net change:
    // with 1000 held and 3000 offered, size rises by 2000.
    const auto held = picture.has_value() ? bytesOf (*picture) : 0;
    const auto bytes = bytesOf (offered);

    if (unreadable || offered.data.isEmpty() || offered.data.getSize() > maxPictureBytes
        || offered.mimeType.getNumBytesAsUTF8() > maxMimeTypeBytes || offered.description.getNumBytesAsUTF8() > maxTextBytes
        || size - held + bytes > maxTotalBytes)
        return false;

    picture = std::move (offered);
    size = size - held + bytes;
    return true;
}

size_t TagSet::bytesOf (const TagPicture& offered)
{
    return offered.data.getSize() + offered.mimeType.getNumBytesAsUTF8() + offered.description.getNumBytesAsUTF8();
}

void TagSet::markUnreadable()
{
    *this = {};
    // Set after the reset, which cleared every value, the picture and size; from here on add and
    // offerPicture refuse everything.
    unreadable = true;
}

bool TagSet::isEmpty() const noexcept
{
    return size == 0;
}

bool TagSet::operator== (const TagSet& other) const
{
    const auto samePicture = picture.has_value() == other.picture.has_value()
                          && (! picture.has_value()
                              || (picture->mimeType == other.picture->mimeType && picture->pictureType == other.picture->pictureType
                                  && picture->description == other.picture->description && picture->data == other.picture->data));

    // size is not compared, since it follows from the values and the picture.
    return values == other.values && samePicture && unreadable == other.unreadable;
}
