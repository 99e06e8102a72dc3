#include "decoding_client/DecoderService.h"
#include "protocol/SoundRing.h"
#include "processes/ChildSpawn.h"
#include "posix/RetryOnInterrupt.h"
#include "posix/ErrorText.h"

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
        return "the decoder cannot be started: " + juce::String (Posix::describeError (error));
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

    Request request;
    request.countedFrames = countedFrames;
    request.descriptors[Request::source] = sourceDescriptor;
    request.descriptors[Request::channel] = channelEnds[1];
    request.descriptors[Request::end] = endEnds[1];
    request.descriptors[Request::ring] = ring;

    const auto asked = ask (request);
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

bool DecoderService::ask (const Request& request)
{
    const std::lock_guard<std::mutex> guard (lock);

    // A server that died (killed, or out of memory) is replaced once.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (requests < 0 && ! startServer())
            return false;

        if (request.send (requests))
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
        Posix::retryOnInterrupt ([this] { return ::waitpid (server, nullptr, 0); });
        server = -1;
    }
}
