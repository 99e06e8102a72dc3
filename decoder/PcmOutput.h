#pragma once

#include "protocol/StreamHeader.h"

#include <cstdint>
#include <memory>
#include <string>

/** The helper's output: the header, then the samples. Either written on a
    descriptor (decode mode's standard output) through a buffer of its own, so
    that it gets few large writes, or put straight into the engine's ring
    (SoundRing.h) when served. A reader that went away ends every later write
    quietly.
*/
class PcmOutput
{
public:
    /** Writes on descriptorToWrite. */
    explicit PcmOutput (int descriptorToWrite);

    /** Writes into the ring the engine shared, saying how far on channel. */
    PcmOutput (int channel, int ringDescriptor);

    ~PcmOutput();

    PcmOutput (const PcmOutput&) = delete;
    PcmOutput& operator= (const PcmOutput&) = delete;

    /** The header, with the tag block (protocol/TagBlock.h) when tags is not empty. */
    void writeHeader (StreamHeader header, const std::string& codec, const std::string& container, const std::string& tags);

    /** Writes numBytes, a room's worth at a time. */
    bool write (const void* bytes, size_t numBytes);

    /** Room for numBytes (at most maxRoomBytes) after what is written, for a
        converter to fill in place and then commit; nullptr once the output failed.
    */
    unsigned char* makeRoom (size_t numBytes);
    void commit (size_t numBytes) { used += numBytes; }

    /** Hands over everything committed; false once the output failed. */
    bool flush();

    /** Hands over everything and, when served, tells the engine that the sound
        ended whole, after frames: nothing is written after this.
    */
    void endSound (int64_t frames);

    static constexpr size_t maxRoomBytes = 1 << 16;

private:
    void writeName (const std::string& name);

    bool mapRing (int ringDescriptor);
    unsigned char* makeRoomInRing (size_t numBytes);
    void announce();
    void takeReleases (bool wait);
    void writeBuffer();

    static constexpr size_t bufferBytes = 1 << 18;

    int descriptor = -1;
    bool ok = true;

    // What is written but not yet handed over: `used` bytes from the buffer's
    // start, or from position `sent` of the ring (mapped twice at `area`).
    unsigned char* area = nullptr;
    std::unique_ptr<unsigned char[]> buffer;
    size_t used = 0;

    bool toRing = false;
    uint64_t sent = 0;
    uint64_t released = 0;
};
