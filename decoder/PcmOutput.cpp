#include "PcmOutput.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace
{
    template <typename Number>
    std::array<unsigned char, sizeof (Number)> toLittleEndian (Number value)
    {
        const auto bits = (uint64_t) value;
        std::array<unsigned char, sizeof (Number)> bytes;

        for (size_t i = 0; i < sizeof (Number); ++i)
            bytes[i] = (unsigned char) (bits >> (8 * i));

        return bytes;
    }
}

PcmOutput::PcmOutput (int descriptorToWrite)
    : descriptor (descriptorToWrite)
{
}

PcmOutput::~PcmOutput()
{
    flush();
}

void PcmOutput::writeHeader (const StreamHeader& header, const std::string& codec, const std::string& container)
{
    append (StreamHeader::magic, StreamHeader::magicBytes);

    for (const auto field : { header.sampleRate, header.channels, header.sampleFormat, header.depth })
        append (toLittleEndian (field).data(), sizeof (field));

    append (toLittleEndian (header.frames).data(), sizeof (header.frames));
    appendName (codec);
    appendName (container);
}

void PcmOutput::appendName (const std::string& name)
{
    const auto length = (unsigned char) std::min (name.size(), (size_t) StreamHeader::maxNameBytes);
    append (&length, 1);
    append (name.data(), length);
}

void PcmOutput::append (const void* bytes, size_t numBytes)
{
    std::memcpy (buffer.get() + used, bytes, numBytes);
    used += numBytes;
}

bool PcmOutput::write (const void* bytes, size_t numBytes)
{
    auto* room = makeRoom (numBytes);

    if (room == nullptr)
        return false;

    std::memcpy (room, bytes, numBytes);
    commit (numBytes);
    return true;
}

unsigned char* PcmOutput::makeRoom (size_t numBytes)
{
    if (used + numBytes > bufferBytes)
        flush();

    return ok && numBytes <= bufferBytes - used ? buffer.get() + used : nullptr;
}

bool PcmOutput::flush()
{
    size_t done = 0;

    while (ok && done < used)
    {
        const auto written = ::write (descriptor, buffer.get() + done, used - done);

        if (written > 0)
            done += (size_t) written;
        else if (written < 0 && errno != EINTR)
            ok = false;
    }

    used = 0;
    return ok;
}
