#pragma once

#include "StreamHeader.h"

#include <memory>
#include <string>

/** The helper's standard output: the header, then the samples, through a buffer
    of its own so that the pipe gets few large writes. A reader that went away
    (EPIPE) ends every later write quietly.
*/
class PcmOutput
{
public:
    explicit PcmOutput (int descriptorToWrite);
    ~PcmOutput();

    void writeHeader (const StreamHeader& header, const std::string& codec, const std::string& container);
    bool write (const void* bytes, size_t numBytes);

    /** Room for numBytes (at most maxRoomBytes) at the buffer's end, for a
        converter to fill in place and then commit; nullptr once the output failed.
    */
    unsigned char* makeRoom (size_t numBytes);
    void commit (size_t numBytes) { used += numBytes; }

    bool flush();

    static constexpr size_t maxRoomBytes = 1 << 16;

private:
    void append (const void* bytes, size_t numBytes);
    void appendName (const std::string& name);

    static constexpr size_t bufferBytes = 1 << 18;

    int descriptor = 1;
    std::unique_ptr<unsigned char[]> buffer { new unsigned char[bufferBytes] };
    size_t used = 0;
    bool ok = true;
};
