/*
 * Writes the helper's header and samples in one of two modes: through a 256 KiB buffer sent to a
 * descriptor in large writes, or straight into the engine's shared ring, which is mapped twice in
 * a row. Callers ask makeRoom for space, fill it in place and commit; write does the same a piece
 * at a time. In ring mode, committed bytes are announced by sending the running total `sent` on
 * the channel, and the engine's release counts come back on that same socket. Once any send, recv
 * or write fails, ok stays false and every later makeRoom returns nullptr.
 */
#include "PcmOutput.h"
#include "protocol/Notice.h"
#include "protocol/SoundRing.h"
#include "protocol/TagBlock.h"
#include "posix/RetryOnInterrupt.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
    // Converts through uint64_t so a signed value keeps its two's-complement bits: an int64_t of
    // -1 gives eight 0xff bytes.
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
    : descriptor (descriptorToWrite),
      buffer (new unsigned char[bufferBytes])
{
    area = buffer.get();
}

PcmOutput::PcmOutput (int channel, int ringDescriptor)
    : descriptor (channel),
      toRing (true)
{
    // If mapping fails, ok is false, so every later request for room gets nullptr.
    ok = mapRing (ringDescriptor);
}

PcmOutput::~PcmOutput()
{
    flush();

    // Unmaps the whole reserved span, which covers both mapped halves.
    if (toRing && area != nullptr)
        ::munmap (area, 2 * SoundRing::ringBytes);
}

bool PcmOutput::mapRing (int ringDescriptor)
{
    constexpr auto bytes = SoundRing::ringBytes;

    // The ring twice in a row, in a span reserved whole: a piece that runs past
    // the ring's end goes on at its start.
    auto* reserved = ::mmap (nullptr, 2 * bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

    if (reserved == MAP_FAILED)
        return false;

    area = static_cast<unsigned char*> (reserved);

    // MAP_FIXED puts the ring file, from offset 0, over each reserved half, so area[i] and area[i
    // + bytes] are the same shared byte.
    for (auto* half : { area, area + bytes })
        if (::mmap (half, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, ringDescriptor, 0) == MAP_FAILED)
            return false;

    return true;
}

void PcmOutput::writeHeader (StreamHeader header, const std::string& codec, const std::string& container, const std::string& tags)
{
    // Only this copy's sampleFormat gets the flag, which tells the reader a tag block follows the
    // names.
    if (! tags.empty())
        header.sampleFormat |= TagBlock::flag;

    write (StreamHeader::magic, StreamHeader::magicBytes);

    for (const auto field : { header.sampleRate, header.channels, header.sampleFormat, header.depth })
        write (toLittleEndian (field).data(), sizeof (field));

    write (toLittleEndian (header.frames).data(), sizeof (header.frames));
    writeName (codec);
    writeName (container);

    if (tags.empty())
        return;

    write (toLittleEndian ((uint32_t) tags.size()).data(), 4);
    write (tags.data(), tags.size());
}

void PcmOutput::writeName (const std::string& name)
{
    // Names longer than maxNameBytes are cut short, so the length fits in its single byte.
    const auto length = (unsigned char) std::min (name.size(), (size_t) StreamHeader::maxNameBytes);
    write (&length, 1);
    write (name.data(), length);
}

bool PcmOutput::write (const void* bytes, size_t numBytes)
{
    for (auto* from = static_cast<const unsigned char*> (bytes); numBytes > 0;)
    {
        // Pieces are capped because makeRoomInRing refuses anything larger than maxRoomBytes.
        const auto piece = std::min (numBytes, maxRoomBytes);
        auto* room = makeRoom (piece);

        if (room == nullptr)
            return false;

        std::memcpy (room, from, piece);
        commit (piece);
        from += piece;
        numBytes -= piece;
    }

    return true;
}

unsigned char* PcmOutput::makeRoom (size_t numBytes)
{
    if (toRing)
        return makeRoomInRing (numBytes);

    // If the buffer fails to write, writeBuffer still resets used to 0, but ok turns false and
    // this returns nullptr.
    if (used + numBytes > bufferBytes)
        writeBuffer();

    return ok && numBytes <= bufferBytes - used ? area + used : nullptr;
}

unsigned char* PcmOutput::makeRoomInRing (size_t numBytes)
{
    if (numBytes > maxRoomBytes)
        return nullptr;

    // Pending bytes are announced in batches rather than on every commit.
    if (used + numBytes > SoundRing::announceBytes)
        announce();

    // What the engine has not read yet is not written over: it can read only
    // what it was told of, so that is told before waiting.
    while (ok && sent + used + numBytes - released > SoundRing::ringBytes)
    {
        announce();
        takeReleases (true);
    }

    // Because the ring is mapped twice, a room that starts near the ring's end still reads as one
    // contiguous span.
    return ok ? area + (sent + used) % SoundRing::ringBytes : nullptr;
}

bool PcmOutput::flush()
{
    if (toRing)
        announce();
    else
        writeBuffer();

    return ok;
}

void PcmOutput::endSound (int64_t frames)
{
    // Decode mode's reader sees the end of its pipe; a served decode says it.
    if (! flush() || ! toRing)
        return;

    Notice ended;
    ended.kind = Notice::ended;
    ended.frames = frames;

    Posix::retryOnInterrupt ([&] { return ::send (descriptor, &ended, sizeof (ended), MSG_NOSIGNAL); });
}

void PcmOutput::announce()
{
    if (! ok || used == 0)
        return;

    sent += used;
    used = 0;

    // Sends the cumulative total rather than the increment, so the engine's view stays correct
    // between announcements.
    const auto result = Posix::retryOnInterrupt ([&] { return ::send (descriptor, &sent, sizeof (sent), MSG_NOSIGNAL); });
    ok = result == (ssize_t) sizeof (sent);

    // The engine's counts are read as they come, so that they never fill the socket.
    takeReleases (false);
}

void PcmOutput::takeReleases (bool wait)
{
    for (auto flags = wait ? 0 : MSG_DONTWAIT; ok;)
    {
        uint64_t read = 0;
        const auto got = Posix::retryOnInterrupt ([&] { return ::recv (descriptor, &read, sizeof (read), flags); });

        if (got != (ssize_t) sizeof (read))
        {
            // Nothing more for now; or the engine closed its end, or sent nonsense.
            ok = got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            return;
        }

        // A release is capped at sent and never moves backwards, so a stale or overlarge count
        // cannot free unannounced bytes.
        released = std::max (released, std::min (read, sent));

        // Then whatever else is there already, without waiting.
        flags = MSG_DONTWAIT;
    }
}

void PcmOutput::writeBuffer()
{
    size_t done = 0;

    while (ok && done < used)
    {
        const auto written = Posix::retryOnInterrupt ([&] { return ::write (descriptor, area + done, used - done); });

        // A write of 0 bytes just tries again; only an error ends the loop early.
        if (written > 0)
            done += (size_t) written;
        else if (written < 0)
            ok = false;
    }

    used = 0;
}
