#pragma once

#include "DemuxedSource.h"

/** Counts the frames a source decodes to from its packets alone, without
    decoding them, for the codecs whose packets say exactly how many frames
    each gives: FLAC, Vorbis, Opus and AC-3 in any container, and plain AAC
    (not HE-AAC) in ADTS.
    Matroska's and ADTS's recorded durations are rounded or estimated, and
    decoding a file only to count it costs as much as converting it.
*/
class PacketWalk
{
public:
    /** The frames at decodedRate, walking source from its start; -1 where the
        codec is not one of those, or a packet does not say its length: the
        frames must then be counted by decoding.
    */
    static int64_t countFrames (DemuxedSource& source, int decodedRate);
};
