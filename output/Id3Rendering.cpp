/*
 * Turns a TagSet into ID3v2 frames with TagLib and renders them as an ID3v2.3 tag. fill walks the
 * fields that TagFields gives for the id3 scheme. It makes a comment frame for COMM, a user text
 * frame for each TXXX key and a text frame for any other key. It then adds the picture as an
 * attached picture frame. render runs fill on a fresh tag. Repeated text keys end up as one frame
 * holding several values.
 */
#include "output/Id3Rendering.h"
#include "output/TagFields.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/textidentificationframe.h>

namespace
{
    using namespace TagLib;

    // The juce text is handed over as UTF-8 bytes, which TagLib decodes into its own string.
    String toTagLib (const juce::String& text)
    {
        return String (text.toRawUTF8(), String::UTF8);
    }

    String::Type encodingFor (const juce::String& text)
    {
        // Latin-1 is used where every character fits, and UTF-16 otherwise, since ID3v2.3 has no
        // UTF-8 encoding.
        return toTagLib (text).isLatin1() ? String::Latin1 : String::UTF16;
    }

    /** The frame of one value; a frame of the same text field that is already
        there takes it as one more value instead.
    */
    void addValue (ID3v2::Tag& tag, const juce::String& key, const juce::String& value)
    {
        const auto encoding = encodingFor (value);

        // Each comment value gets a COMM frame of its own and is never merged into another.
        if (key == "COMM")
        {
            auto* frame = new ID3v2::CommentsFrame (encoding);
            frame->setText (toTagLib (value));
            tag.addFrame (frame);
            return;
        }

        if (key.startsWith ("TXXX:"))
        {
            auto* frame = new ID3v2::UserTextIdentificationFrame (encoding);
            // The part after the first colon becomes the description: "TXXX:MOOD" gives a frame
            // whose description is "MOOD".
            frame->setDescription (toTagLib (key.fromFirstOccurrenceOf (":", false, false)));
            frame->setText (toTagLib (value));
            tag.addFrame (frame);
            return;
        }

        // Any other key is taken as a four-character frame ID such as "TPE1". Only its first four
        // bytes are read.
        const ByteVector id (key.toRawUTF8(), 4);
        const auto& existing = tag.frameListMap()[id];

        // The first frame with this ID gets the value appended as one more field. If that frame is
        // not a text frame, a new frame is added instead.
        if (auto* frame = existing.isEmpty() ? nullptr : dynamic_cast<ID3v2::TextIdentificationFrame*> (existing.front()))
        {
            auto values = frame->fieldList();
            values.append (toTagLib (value));
            frame->setText (values);

            // The encoding is only ever widened. A UTF-16 value lifts the frame to UTF-16 so the
            // earlier values still fit, and a Latin-1 value leaves the frame's encoding as it is.
            if (encoding != String::Latin1)
                frame->setTextEncoding (encoding);

            return;
        }

        auto* frame = new ID3v2::TextIdentificationFrame (id, encoding);
        frame->setText (toTagLib (value));
        tag.addFrame (frame);
    }

    void addPicture (ID3v2::Tag& tag, const TagPicture& picture)
    {
        auto* frame = new ID3v2::AttachedPictureFrame();
        frame->setTextEncoding (encodingFor (picture.description));
        frame->setMimeType (toTagLib (picture.mimeType));
        frame->setType ((ID3v2::AttachedPictureFrame::Type) picture.pictureType);
        frame->setDescription (toTagLib (picture.description));
        // The picture bytes are copied into the frame, so the frame no longer depends on picture
        // after this.
        frame->setPicture (ByteVector ((const char*) picture.data.getData(), (unsigned int) picture.data.getSize()));
        tag.addFrame (frame);
    }
}

void Id3Rendering::fill (ID3v2::Tag& tag, const TagSet& tags)
{
    for (const auto& [key, value] : TagFields::of (tags, TagMapping::Scheme::id3))
        addValue (tag, key, value);

    if (const auto& picture = tags.getPicture())
        addPicture (tag, *picture);
}

juce::MemoryBlock Id3Rendering::render (const TagSet& tags)
{
    if (tags.isEmpty())
        return {};

    ID3v2::Tag tag;
    fill (tag, tags);
    // The bytes are copied into the MemoryBlock before the local tag goes out of scope.
    const auto bytes = tag.render (ID3v2::v3);
    return { bytes.data(), bytes.size() };
}
