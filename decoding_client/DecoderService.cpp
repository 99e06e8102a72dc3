#include "decoding_client/DecoderService.h"
#include "decoder/SoundRing.h"
#include "processes/ChildSpawn.h"

#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    juce::String describeError (int error)
    {
        return "The decoder cannot be started: " + juce::String (strerror (error));
    }

    /** The shared memory a decode's output goes through, sealed at its size:
        the helper can then neither shrink it under the engine's reads, which
        would end the engine with SIGBUS, nor grow it. -1 with errno set.
    */
    int makeRing()
    {
        const auto ring = ::memfd_create ("qen-decoder-ring", MFD_CLOEXEC | MFD_ALLOW_SEALING);

        if (ring >= 0 && (::ftruncate (ring, (off_t) SoundRing::ringBytes) != 0 || ::fcntl (ring, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0))
        {
            const auto error = errno;
            ::close (ring);
            errno = error;
            return -1;
        }

        return ring;
    }

    void closeAll (std::initializer_list<int> descriptors)
    {
        for (const auto descriptor : descriptors)
            if (descriptor >= 0)
                ::close (descriptor);
    }
}

DecoderService::DecoderService (const juce::File& helperProgram)
    : helper (helperProgram)
{
}

DecoderService::~DecoderService()
{
    stopServer();
}

DecoderService::Decode DecoderService::start (int sourceDescriptor, juce::int64 countedFrames)
{
    int channelEnds[2] = { -1, -1 }, endEnds[2] = { -1, -1 };
    const auto ring = makeRing();

    if (ring < 0 || ::socketpair (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, channelEnds) != 0
        || ::socketpair (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, endEnds) != 0)
    {
        const auto error = errno;
        closeAll ({ ring, channelEnds[0], channelEnds[1] });
        return { -1, -1, -1, describeError (error) };
    }

    const auto asked = ask (sourceDescriptor, countedFrames, { channelEnds[1], endEnds[1], ring });
    const auto error = errno;

    // The child holds its ends now; ours would keep its socket open for ever.
    closeAll ({ channelEnds[1], endEnds[1] });

    if (! asked)
    {
        closeAll ({ ring, channelEnds[0], endEnds[0] });
        return { -1, -1, -1, describeError (error) };
    }

    return { channelEnds[0], ring, endEnds[0], {} };
}

bool DecoderService::ask (int sourceDescriptor, juce::int64 countedFrames, const HelperEnds& ends)
{
    const int descriptors[] = { sourceDescriptor, ends.channel, ends.end, ends.ring };
    const int64_t counted = countedFrames;

    iovec content { const_cast<int64_t*> (&counted), sizeof (counted) };
    alignas (cmsghdr) char control[CMSG_SPACE (sizeof (descriptors))] = {};
    msghdr message {};
    message.msg_iov = &content;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof (control);

    auto* header = CMSG_FIRSTHDR (&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN (sizeof (descriptors));
    std::memcpy (CMSG_DATA (header), descriptors, sizeof (descriptors));

    const std::lock_guard<std::mutex> guard (lock);

    // A server that died (killed, or out of memory) is replaced once.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (requests < 0 && ! startServer())
            return false;

        ssize_t sent;

        while ((sent = ::sendmsg (requests, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {}

        if (sent == (ssize_t) sizeof (counted))
            return true;

        if (errno != EPIPE && errno != ECONNRESET && errno != ENOTCONN)
            return false;

        stopServer();
    }

    return false;
}

bool DecoderService::startServer()
{
    int ends[2];

    if (::socketpair (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return false;

    // The socket is its input; it writes nothing but what it sends on the socket.
    int error = 0;
    server = ChildSpawn::start ({ helper.getFullPathName(), "serve" }, ends[1], ends[1], error);
    ::close (ends[1]);

    if (server < 0)
    {
        ::close (ends[0]);
        errno = error;
        return false;
    }

    requests = ends[0];
    return true;
}

void DecoderService::stopServer()
{
    // The server ends its children and itself when its socket closes.
    if (requests >= 0)
        ::close (std::exchange (requests, -1));

    if (server > 0)
    {
        while (::waitpid (server, nullptr, 0) < 0 && errno == EINTR) {}
        server = -1;
    }
}
