#pragma once

#include "tags/TagSet.h"

/** ID3 tags: ID3v2.2, 2.3 and 2.4 (the text frames, TXXX, COMM and APIC or
    PIC; unsynchronised, with extended headers, in every text encoding), and
    ID3v1 and v1.1. Only the frames TagMapping names are kept; a frame that is
    compressed or encrypted is passed over; anything malformed marks the tags
    unreadable.
*/
namespace Id3Tag
{
    constexpr size_t headerBytes = 10;
    constexpr size_t v1Bytes = 128;

    /** The most bytes of one ID3v2 tag read: more could not fit a tag set. */
    constexpr size_t maxTagBytes = 2 * TagSet::maxTotalBytes;

    /** The bytes of the ID3v2 tag whose header the headerBytes at header are,
        with its header and any footer; 0 when they are no ID3v2 header.
    */
    juce::int64 sizeOf (const juce::uint8* header);

    /** Reads a whole ID3v2 tag, header first, of size bytes, into tags. */
    void readV2 (const juce::uint8* tag, size_t size, TagSet& tags);

    /** Reads the v1Bytes of an ID3v1 tag into tags; false when they are none. */
    bool readV1 (const juce::uint8* tag, TagSet& tags);
}
