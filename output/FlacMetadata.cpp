/*
 * Builds and owns the libFLAC metadata blocks for a tag set, in this order: a VORBIS_COMMENT block
 * of the fields, a PICTURE block when there is a picture, then a PADDING block. Each block is
 * pushed into blocks as soon as it is made. The destructor therefore frees every one of them with
 * FLAC__metadata_object_delete.
 */
#include "output/FlacMetadata.h"
#include "output/TagFields.h"

FlacMetadata::FlacMetadata (const TagSet& tags)
{
    // An empty set yields zero blocks: no empty comment block and no padding.
    if (tags.isEmpty())
        return;

    addComments (tags);

    if (const auto& picture = tags.getPicture())
        addPicture (*picture);

    addPadding();
}

FlacMetadata::~FlacMetadata()
{
    for (auto* block : blocks)
        FLAC__metadata_object_delete (block);
}

void FlacMetadata::addComments (const TagSet& tags)
{
    auto* block = FLAC__metadata_object_new (FLAC__METADATA_TYPE_VORBIS_COMMENT);
    blocks.push_back (block);

    for (const auto& [key, value] : TagFields::of (tags, TagMapping::Scheme::vorbis))
    {
        FLAC__StreamMetadata_VorbisComment_Entry entry;

        // A pair that libFLAC cannot turn into an entry is skipped. Passing false makes the block
        // take over the entry's memory instead of copying it.
        if (FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair (&entry, key.toRawUTF8(), value.toRawUTF8()))
            FLAC__metadata_object_vorbiscomment_append_comment (block, entry, false);
    }
}

void FlacMetadata::addPicture (const TagPicture& picture)
{
    auto* block = FLAC__metadata_object_new (FLAC__METADATA_TYPE_PICTURE);
    blocks.push_back (block);

    block->data.picture.type = (FLAC__StreamMetadata_Picture_Type) picture.pictureType;
    // Passing true makes libFLAC copy the string or the bytes, so the block does not point into
    // the TagPicture once it is gone.
    FLAC__metadata_object_picture_set_mime_type (block, const_cast<char*> (picture.mimeType.toRawUTF8()), true);
    FLAC__metadata_object_picture_set_description (
        block, (FLAC__byte*) const_cast<char*> (picture.description.toRawUTF8()), true);
    FLAC__metadata_object_picture_set_data (block, (FLAC__byte*) const_cast<void*> (picture.data.getData()),
                                            (FLAC__uint32) picture.data.getSize(), true);
}

void FlacMetadata::addPadding()
{
    auto* block = FLAC__metadata_object_new (FLAC__METADATA_TYPE_PADDING);
    // For a padding block the length is its size in bytes, here paddingBytes (8192).
    block->length = paddingBytes;
    blocks.push_back (block);
}
