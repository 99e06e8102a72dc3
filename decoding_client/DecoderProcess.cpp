/*
 * Wraps one decode the service starts. Output and notices come through a RingInput, while end is a
 * socket on which the child's exit status arrives as an int. read waits at most stallMilliseconds
 * and stops the decode on a stall. stop and finish both end in awaitEnd, which takes the status
 * once and closes end, so a second call returns at once.
 */
#include "decoding_client/DecoderProcess.h"
#include "protocol/ExitStatus.h"
#include "posix/RetryOnInterrupt.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    juce::String describeExit (int status)
    {
        if (WIFSIGNALED (status))
        {
            // SIGXCPU means the helper reached its CPU time limit.
            if (WTERMSIG (status) == SIGXCPU)
                return "the decoder took too long over this file";

            return "the decoder was killed (signal " + juce::String (WTERMSIG (status)) + ")";
        }

        switch (WEXITSTATUS (status))
        {
            case 0: return {};
            case ExitStatus::unreadable: return "not a readable audio file";
            case ExitStatus::noSound: return "no sound in this file";
            case ExitStatus::damaged: return "the sound in this file is damaged or cut short";
            case ExitStatus::forbidden: return "the decoder tried a forbidden system call";
            case ExitStatus::unconfined: return "the decoder could not confine itself";
            default: return "the decoder failed (exit status " + juce::String (WEXITSTATUS (status)) + ")";
        }
    }
}

DecoderProcess::DecoderProcess (DecoderService& service, int sourceDescriptor, juce::int64 countedFrames)
{
    auto decode = service.start (sourceDescriptor, countedFrames);
    end = decode.end;
    startFailure = decode.failure;

    // With no output after a failed start, read returns 0 and isExhausted is true.
    if (startFailure.isEmpty())
        output = std::make_unique<RingInput> (decode.channel, decode.ring);
}

DecoderProcess::~DecoderProcess()
{
    stop();
}

int DecoderProcess::read (void* destBuffer, int maxBytesToRead)
{
    const auto got = output != nullptr ? output->read (destBuffer, maxBytesToRead, stallMilliseconds) : 0;

    // After a stall the decode is stopped at once, so end is already closed when finish reports
    // "stopped responding".
    if (got == 0 && output != nullptr && output->hasStalled())
        stop();

    position += got;
    return got;
}

juce::int64 DecoderProcess::getEndedFrames() const
{
    return output != nullptr && output->getNotice().kind == Notice::ended ? (juce::int64) output->getNotice().frames : -1;
}

juce::String DecoderProcess::finish()
{
    if (startFailure.isNotEmpty())
        return startFailure;

    const auto stalled = output != nullptr && output->hasStalled();
    const auto notice = output != nullptr ? output->getNotice() : Notice {};
    // The output is released before the status is awaited.
    output = nullptr;
    const auto reason = awaitEnd();

    if (stalled)
        return "the decoder stopped responding";

    // The reason the helper gave in its stopped notice is preferred to the description of its
    // exit.
    if (notice.kind == Notice::stopped)
        return juce::String::fromUTF8 (notice.reason);

    // A decode that sent its whole sound succeeded, however its exit went.
    return notice.kind == Notice::ended ? juce::String() : reason;
}

void DecoderProcess::stop()
{
    auto ended = false;

    if (output != nullptr)
    {
        output->takeWhatWasSent();
        ended = output->getNotice().kind == Notice::ended;
        output->close();
    }

    // A decode that is not over is abandoned: the server kills a child whose
    // request it sees closed, then says how it ended. One whose sound ended is
    // left to exit by itself, unless it lingers.
    pollfd exited { end, POLLIN, 0 };

    // If the decode has not ended, the write side is shut at once. If it has ended, its status has
    // up to exitMilliseconds (5000) to make end readable before the write side is shut anyway.
    if (end >= 0 && ! (ended && ::poll (&exited, 1, exitMilliseconds) > 0))
        ::shutdown (end, SHUT_WR);

    awaitEnd();
}

juce::String DecoderProcess::awaitEnd()
{
    if (end < 0)
        return {};

    int status = 0;
    // The recv is retried on EINTR, and status is read as the raw bytes of a wait status.
    const auto got = Posix::retryOnInterrupt ([&] { return ::recv (end, &status, sizeof (status), 0); });

    ::close (std::exchange (end, -1));
    // A short or failed recv yields "the decoder stopped unexpectedly", since no wait status came.
    return got == (ssize_t) sizeof (status) ? describeExit (status) : "the decoder stopped unexpectedly";
}
