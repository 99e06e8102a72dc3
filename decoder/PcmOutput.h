#pragma once

#include "StreamHeader.h"

#include <string>
#include <vector>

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
    bool flush();

private:
    void append (const void* bytes, size_t numBytes);
    void appendName (const std::string& name);

    int descriptor = 1;
    std::vector<unsigned char> buffer;
    bool ok = true;

    static constexpr size_t bufferBytes = 1 << 16;
};
