#include "screening/DecoderService.h"
#include "processes/ChildSpawn.h"

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    /** The pipe's size asked for: a few of the engine's blocks, so that the child
        decodes ahead while the engine writes. Where the system allows less, the
        default only means more waits.
    */
    constexpr int pipeBytes = 1 << 20;

    juce::String describeError (int error)
    {
        return "The decoder cannot be started: " + juce::String (strerror (error));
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
    int pipeEnds[2], endEnds[2];

    if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return { -1, -1, describeError (errno) };

    if (::socketpair (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, endEnds) != 0)
    {
        const auto error = errno;
        ::close (pipeEnds[0]);
        ::close (pipeEnds[1]);
        return { -1, -1, describeError (error) };
    }

    ::fcntl (pipeEnds[0], F_SETPIPE_SZ, pipeBytes);
    const auto asked = ask (sourceDescriptor, countedFrames, pipeEnds[1], endEnds[1]);
    const auto error = errno;

    // The child holds its ends now; ours would keep its pipe open for ever.
    ::close (pipeEnds[1]);
    ::close (endEnds[1]);

    if (! asked)
    {
        ::close (pipeEnds[0]);
        ::close (endEnds[0]);
        return { -1, -1, describeError (error) };
    }

    return { pipeEnds[0], endEnds[0], {} };
}

bool DecoderService::ask (int sourceDescriptor, juce::int64 countedFrames, int output, int end)
{
    const int descriptors[] = { sourceDescriptor, output, end };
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
