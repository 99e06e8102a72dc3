#pragma once

#include "readers/SoundCoding.h"
#include "tags/TagSet.h"

/** The walks through the five containers, one file each, and what they share.

    A walk reads a whole file's structure within its real size and says whether
    the format's reader may be shown it, which bytes, and how many frames the
    file can hold. InputScreen.cpp tables what each walk refuses, and why.
*/
namespace ContainerWalk
{
    using juce::int64;
    using juce::uint8;
    using juce::uint32;

    /** A size field of the file's header read as the walk found it in the file
        (SizePatchedStream): the bytes at position, length of them.
    */
    struct Patch
    {
        int64 position = 0;
        uint8 bytes[4] = {};
        int length = 4;
    };

    /** What a walk found in a readable container. */
    struct Container
    {
        bool readable = false;
        int64 start = 0, end = 0; // the bytes handed to the format's reader
        int64 frames = 0;         // the most frames the file can hold
        int64 margin = 0;         // how far below that a reader's length may be and still be trusted
        bool isCounted = false;   // frames is the real count, whatever the reader estimates

        // Size fields left unset (0) by a streaming writer, and what the file holds;
        // sample sizes below their containers', and the containers' sizes.
        std::vector<Patch> patches;

        // The pieces of the file in the order the format's reader is shown them,
        // when they must be reordered (a WAV format chunk after the sound data).
        std::vector<juce::Range<int64>> pieces;

        // The depth the header declares when its samples fill wider containers, or 0.
        unsigned int declaredBits = 0;

        // Sound the application decodes itself, and its layout.
        SoundCoding coding;

        // The tags the container holds beside the sound (a FLAC file's reader reads its own).
        TagSet tags;
    };

    /** A readable container; a reader's shorter length is trusted unless it is more than margin short. */
    Container accept (int64 start, int64 end, int64 frames, int64 margin = std::numeric_limits<int64>::max());

    constexpr uint32 fourCC (const char (&id)[5])
    {
        return (uint32) (uint8) id[0] | ((uint32) (uint8) id[1] << 8) | ((uint32) (uint8) id[2] << 16) | ((uint32) (uint8) id[3] << 24);
    }

    uint32 readId (juce::InputStream& in);

    Patch makePatch (int64 position, int64 size, bool isBigEndian);

    /** A patch of a 16-bit field. */
    Patch makeShortPatch (int64 position, unsigned int value, bool isBigEndian);

    bool isPcmBitDepth (unsigned int bits);

    /** The bits of the whole bytes that hold a PCM sample of the given depth: 8, 16,
        24 or 32, or 0 for a depth outside 8 to 32.
    */
    unsigned int getContainerBits (unsigned int bits);

    constexpr uint32 smallChunkLimit = 64 * 1024;
    constexpr uint32 textChunkLimit = 1024 * 1024;

    bool isChannelCount (unsigned int channels);

    /** The position after the ID3v2 tags that start at pos, if any. */
    int64 skipId3v2Tags (juce::InputStream& in, int64 pos);

    /** Reads into tags the ID3v2 tag at pos, which must end by end; false when
        no ID3v2 tag starts there. A tag running past end, or too large for a
        tag set to hold, marks them unreadable.
    */
    bool readId3v2Tag (juce::InputStream& in, int64 pos, int64 end, TagSet& tags);

    /** A text chunk's length bytes at pos, in an encoding nothing declares;
        empty when they are more than a tag's text may be.
    */
    juce::String readChunkText (juce::InputStream& in, int64 pos, uint32 length);

    //==============================================================================
    namespace Wav
    {
        Container screen (juce::InputStream& in);
    }
    namespace Aiff
    {
        Container screen (juce::InputStream& in);
    }
    namespace Flac
    {
        Container screen (juce::InputStream& in);
    }
    namespace Mp3
    {
        Container screen (juce::InputStream& in);
    }
    namespace Ogg
    {
        Container screen (juce::InputStream& in);

        /** True when the first packet of the stream at the start holds the header of
            Opus or FLAC: such a file is read by the decoding helper, not walked.
        */
        bool holdsOpusOrFlac (juce::InputStream& in);

        /** Whether the decoding helper decodes the file rather than libvorbisfile:
            Opus or FLAC, as holdsOpusOrFlac, or Vorbis in a file of that one
            stream. FFmpeg's Vorbis decoder is the faster; a chained file (a
            stream after another, whose rates may differ) stays with
            libvorbisfile, which follows the chain, as does anything else.
        */
        bool isForDecoder (juce::InputStream& in);
    }
}
