#include "decoding_client/RingInput.h"
#include "protocol/SoundRing.h"
#include "posix/RetryOnInterrupt.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

RingInput::RingInput (int channelToRead, int ringDescriptor)
    : channel (channelToRead)
{
    auto* mapped = ::mmap (nullptr, SoundRing::ringBytes, PROT_READ, MAP_SHARED, ringDescriptor, 0);
    ::close (ringDescriptor);

    // Without the ring there is no output: it ends at once.
    if (mapped == MAP_FAILED)
        close();
    else
        ring = static_cast<const unsigned char*> (mapped);
}

RingInput::~RingInput()
{
    close();

    if (ring != nullptr)
        ::munmap (const_cast<unsigned char*> (ring), SoundRing::ringBytes);
}

int RingInput::read (void* destination, int maxBytes, int stallMilliseconds)
{
    if (maxBytes <= 0)
        return 0;

    // Before waiting, the helper learns that everything is read: it may be
    // waiting for room itself.
    while (taken == written && channel >= 0)
    {
        release();

        if (! receive (stallMilliseconds))
            break;
    }

    const auto count = (size_t) std::min ((uint64_t) maxBytes, written - taken);

    if (count == 0)
        return 0;

    const auto start = (size_t) (taken % SoundRing::ringBytes);
    const auto first = std::min (count, SoundRing::ringBytes - start);

    std::memcpy (destination, ring + start, first);
    std::memcpy (static_cast<unsigned char*> (destination) + first, ring, count - first);
    taken += count;

    if (taken - released >= SoundRing::ringBytes / 2)
        release();

    return (int) count;
}

bool RingInput::receive (int stallMilliseconds)
{
    pollfd ready { channel, POLLIN, 0 };
    const auto polled = Posix::retryOnInterrupt ([&] { return ::poll (&ready, 1, stallMilliseconds); });

    if (polled == 0)
    {
        // Not waiting at all only asks what is there already.
        if (stallMilliseconds > 0)
        {
            stalled = true;
            close();
        }

        return false;
    }

    // MSG_TRUNC gives a longer message's own length, so that it is not taken for a notice.
    alignas (Notice) unsigned char message[sizeof (Notice)];
    const auto got = polled > 0 ? Posix::retryOnInterrupt ([&] { return ::recv (channel, message, sizeof (message), MSG_TRUNC); }) : -1;

    if (got == (ssize_t) sizeof (uint64_t))
    {
        uint64_t count;
        std::memcpy (&count, message, sizeof (count));
        return takeCount (count);
    }

    if (got == (ssize_t) sizeof (Notice) && notice.kind == Notice::none)
    {
        std::memcpy (&notice, message, sizeof (notice));
        notice.reason[sizeof (notice.reason) - 1] = 0;
        return true;
    }

    // A helper that ends with one of our counts unread resets the socket: the
    // reset is reported once, ahead of what it sent before, which still follows.
    if (got < 0 && errno == ECONNRESET)
        return true;

    // The helper's end closed, or it sent what no ring holds or a second
    // notice: what it wrote before is still read, nothing after.
    close();
    return false;
}

bool RingInput::takeCount (uint64_t count)
{
    if (count < written || count - taken > SoundRing::ringBytes)
    {
        close();
        return false;
    }

    written = count;
    return true;
}

void RingInput::takeWhatWasSent()
{
    while (channel >= 0 && receive (0)) {}
}

void RingInput::release()
{
    // Never waits: a helper that reads no counts must not hold up the engine.
    // Each count says all that came before, so one not sent now is sent later.
    if (channel >= 0 && taken > released
        && ::send (channel, &taken, sizeof (taken), MSG_NOSIGNAL | MSG_DONTWAIT) == (ssize_t) sizeof (taken))
        released = taken;
}

void RingInput::close()
{
    if (channel >= 0)
        ::close (std::exchange (channel, -1));
}
