#pragma once

#include "DemuxedSource.h"

#include <string>

/** The tags of an open source as the helper passes them on (protocol/TagBlock.h):
    the container's metadata, the decoded stream's keys the container lacks,
    and one attached picture, the front cover where there is one. FFmpeg reads
    an attached picture while opening the source, so this costs no decoding.

    Everything is held to the block's bounds here already: a value or picture
    over its bound, or one that would take the block past its own, is dropped
    whole, so the engine is never sent more than its tag set can hold.
*/
class TagCollector
{
public:
    explicit TagCollector (const DemuxedSource& source);

    /** The block; empty when the source has no tags. */
    const std::string& getBlock() const { return block; }

private:
    void addTexts (const AVDictionary* metadata, const AVDictionary* skipped);
    void addText (const std::string& key, const std::string& value);
    void addPicture (const AVFormatContext& context);

    /** Whether an entry of name and value still keeps the block within its bounds. */
    bool fits (const std::string& name, size_t valueBytes) const;

    void putByte (uint8_t byte) { block += (char) byte; }
    void putName (const std::string& name);
    void putValue (const void* bytes, size_t numBytes);

    std::string block;
};
