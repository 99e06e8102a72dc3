#pragma once

#include "tags/TagSet.h"

#include <FLAC/metadata.h>

#include <vector>

/** The metadata blocks a FLAC stream starts with for a set of tags: the fields
    as a VORBIS_COMMENT block, the picture as a PICTURE block, and padding so
    that a tag editor can change them later without rewriting the sound. libFLAC
    writes them before the first frame; they must live until the encoder has
    finished.
*/
class FlacMetadata
{
public:
    /** No blocks at all for an empty set. */
    explicit FlacMetadata (const TagSet& tags);
    ~FlacMetadata();

    FLAC__StreamMetadata** getBlocks() noexcept { return blocks.data(); }
    unsigned int getNumBlocks() const noexcept { return (unsigned int) blocks.size(); }

    static constexpr unsigned int paddingBytes = 8192;

private:
    void addComments (const TagSet& tags);
    void addPicture (const TagPicture& picture);
    void addPadding();

    std::vector<FLAC__StreamMetadata*> blocks;

    JUCE_DECLARE_NON_COPYABLE (FlacMetadata)
};
