#include "PcmOutput.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace
{
    template <typename Number>
    void putLittleEndian (std::vector<unsigned char>& out, Number value)
    {
        const auto bits = (uint64_t) value;

        for (size_t i = 0; i < sizeof (Number); ++i)
            out.push_back ((unsigned char) (bits >> (8 * i)));
    }
}

PcmOutput::PcmOutput (int descriptorToWrite)
    : descriptor (descriptorToWrite)
{
    buffer.reserve (bufferBytes);
}

PcmOutput::~PcmOutput()
{
    flush();
}

void PcmOutput::writeHeader (const StreamHeader& header, const std::string& codec, const std::string& container)
{
    append (StreamHeader::magic, StreamHeader::magicBytes);
    putLittleEndian (buffer, header.sampleRate);
    putLittleEndian (buffer, header.channels);
    putLittleEndian (buffer, header.sampleFormat);
    putLittleEndian (buffer, header.depth);
    putLittleEndian (buffer, header.frames);
    appendName (codec);
    appendName (container);
}

void PcmOutput::appendName (const std::string& name)
{
    const auto length = std::min (name.size(), (size_t) StreamHeader::maxNameBytes);
    buffer.push_back ((unsigned char) length);
    append (name.data(), length);
}

void PcmOutput::append (const void* bytes, size_t numBytes)
{
    const auto* first = static_cast<const unsigned char*> (bytes);
    buffer.insert (buffer.end(), first, first + numBytes);
}

bool PcmOutput::write (const void* bytes, size_t numBytes)
{
    if (buffer.size() + numBytes > bufferBytes && ! flush())
        return false;

    append (bytes, numBytes);
    return ok;
}

bool PcmOutput::flush()
{
    size_t done = 0;

    while (ok && done < buffer.size())
    {
        const auto written = ::write (descriptor, buffer.data() + done, buffer.size() - done);

        if (written > 0)
            done += (size_t) written;
        else if (written < 0 && errno != EINTR)
            ok = false;
    }

    buffer.clear();
    return ok;
}
