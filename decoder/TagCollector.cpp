/*
 * Builds the tag block from an open source: the container's texts first, then the decoded stream's
 * texts the container lacks, then at most one attached picture. Every entry is appended to one
 * string through putByte, putName and putValue, in this layout: a kind byte, a role byte for a
 * picture, a name behind one length byte, and a value behind four little-endian length bytes. fits
 * is checked before anything is written, so an entry goes in whole or not at all.
 */
#include "TagCollector.h"
#include "protocol/TagBlock.h"

#include <cstring>

namespace
{
    /** The MIME type of a picture FFmpeg names by its codec; empty for one
        nothing downstream would show.
    */
    std::string mimeTypeOf (AVCodecID codec)
    {
        switch (codec)
        {
            case AV_CODEC_ID_MJPEG: return "image/jpeg";
            case AV_CODEC_ID_PNG: return "image/png";
            case AV_CODEC_ID_GIF: return "image/gif";
            case AV_CODEC_ID_BMP: return "image/bmp";
            case AV_CODEC_ID_WEBP: return "image/webp";
            default: return {};
        }
    }

    /** FFmpeg names an attached picture's role in its "comment" as ID3 does;
        a picture without one (an MP4 cover) is the front cover.
    */
    uint8_t roleOf (const AVStream& picture)
    {
        const auto* comment = av_dict_get (picture.metadata, "comment", nullptr, 0);
        // Only this exact comment counts as the front cover; any other comment, such as "Cover
        // (back)", gives otherPicture.
        const auto isFront = comment == nullptr || std::strcmp (comment->value, "Cover (front)") == 0;
        return isFront ? TagBlock::frontCover : TagBlock::otherPicture;
    }

    bool isAttachedPicture (const AVStream& stream)
    {
        // Because a stream must have bytes and a codec that mimeTypeOf names, the MIME type
        // addPicture takes from the chosen stream is never empty.
        return (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0 && stream.attached_pic.size > 0
            && ! mimeTypeOf (stream.codecpar->codec_id).empty();
    }
}

TagCollector::TagCollector (const DemuxedSource& source)
{
    const auto& context = source.getContext();
    // The container goes first so that its dictionary is complete when the stream's keys are
    // checked against it.
    addTexts (context.metadata, nullptr);
    addTexts (source.getStream()->metadata, context.metadata);
    // The picture comes last, so texts take their room first and a picture that no longer fits in
    // the block is dropped.
    addPicture (context);
}

void TagCollector::addTexts (const AVDictionary* metadata, const AVDictionary* skipped)
{
    const AVDictionaryEntry* entry = nullptr;

    // Many demuxers put the same tags on the container and on its stream.
    while ((entry = av_dict_get (metadata, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr)
        if (av_dict_get (skipped, entry->key, nullptr, 0) == nullptr)
            addText (entry->key, entry->value);
}

void TagCollector::addText (const std::string& key, const std::string& value)
{
    // A value over its bound is dropped, not cut short; a smaller entry that comes later may still
    // fit.
    if (value.size() > TagBlock::maxTextBytes || ! fits (key, value.size()))
        return;

    putByte (TagBlock::text);
    putName (key);
    putValue (value.data(), value.size());
}

void TagCollector::addPicture (const AVFormatContext& context)
{
    const AVStream* chosen = nullptr;

    for (unsigned int i = 0; i < context.nb_streams; ++i)
    {
        const auto& stream = *context.streams[i];
        // The first picture is kept unless a later front cover replaces a picture that is not one.
        // For pictures in the order back, front, front, the chosen one is the first front cover,
        // since isBetter is false once a front cover is held.
        const auto isBetter = chosen == nullptr || (roleOf (*chosen) != TagBlock::frontCover && roleOf (stream) == TagBlock::frontCover);

        if (isAttachedPicture (stream) && isBetter)
            chosen = &stream;
    }

    if (chosen == nullptr)
        return;

    const auto& bytes = chosen->attached_pic;
    const auto mimeType = mimeTypeOf (chosen->codecpar->codec_id);

    // Its role's byte besides what a text entry holds.
    if ((size_t) bytes.size > TagBlock::maxPictureBytes || ! fits (mimeType, (size_t) bytes.size + 1))
        return;

    // This order of writes (kind, role, name, value) is the order DecodedTags' readEntry reads
    // them back in.
    putByte (TagBlock::picture);
    putByte (roleOf (*chosen));
    putName (mimeType);
    putValue (bytes.data, (size_t) bytes.size);
}

bool TagCollector::fits (const std::string& name, size_t valueBytes) const
{
    // The sum is the kind byte, the name's length byte, the name, the four length bytes and the
    // value. For example, the key "title" with a 10-byte value gives 1 + 1 + 5 + 4 + 10 = 21. For
    // a picture, the value bytes include its role byte.
    const auto entryBytes = 1 + 1 + name.size() + 4 + valueBytes;
    return name.size() <= TagBlock::maxKeyBytes && block.size() + entryBytes <= TagBlock::maxBlockBytes;
}

void TagCollector::putName (const std::string& name)
{
    // The length is cast to a single byte; fits has already held the name to maxKeyBytes.
    putByte ((uint8_t) name.size());
    block += name;
}

void TagCollector::putValue (const void* bytes, size_t numBytes)
{
    // Lowest byte first: 300 (0x12C) is written as 2C 01 00 00, which is what readValue's readInt
    // reads back.
    for (int i = 0; i < 4; ++i)
        putByte ((uint8_t) (numBytes >> (8 * i)));

    block.append (static_cast<const char*> (bytes), numBytes);
}
