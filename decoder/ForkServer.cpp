/*
 * Forks a child per request from the engine's socket, and each child runs decodeOne on the
 * descriptors the request carries. One poll loop watches that socket, a signalfd of SIGCHLD and
 * each unkilled child's reply socket. A reaped child's wait status goes back on its reply socket;
 * an earlier event on that socket means the engine gave up, and the child is killed. When requests
 * end or poll fails, all children are killed and reaped.
 */
#include "ForkServer.h"
#include "protocol/ExitStatus.h"
#include "protocol/SoundRing.h"
#include "posix/RetryOnInterrupt.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
    /** The wait status a request gets when no child could be made for it. */
    constexpr int noChildStatus = ExitStatus::noChild << 8;
}

ForkServer::ForkServer (int socketToServe, std::function<int (int64_t)> decodeOneFile)
    : socket (socketToServe),
      decodeOne (std::move (decodeOneFile))
{
}

int ForkServer::run()
{
    // A child's end arrives as a readable descriptor, in the same wait as requests.
    sigset_t childSignals;
    sigemptyset (&childSignals);
    sigaddset (&childSignals, SIGCHLD);
    // SIGCHLD is blocked so that it queues for the signalfd instead of being delivered; each child
    // clears the mask again before it decodes.
    sigprocmask (SIG_BLOCK, &childSignals, nullptr);
    childEnded = signalfd (-1, &childSignals, SFD_CLOEXEC | SFD_NONBLOCK);

    if (childEnded < 0)
        return 1;

    for (;;)
    {
        std::vector<pollfd> waits { { socket, POLLIN, 0 }, { childEnded, POLLIN, 0 } };

        for (const auto& [process, child] : children)
            if (! child.killed)
                waits.push_back ({ child.reply, POLLIN, 0 });

        if (Posix::retryOnInterrupt ([&] { return ::poll (waits.data(), waits.size(), -1); }) < 0)
            break;

        if (waits[1].revents != 0)
            reapChildren();

        // Any event on a reply socket, data or a hang-up, means the engine gave up; the child is
        // killed once and kept until it is reaped.
        killAbandonedChildren (waits.data() + 2, waits.size() - 2);

        if (waits[0].revents != 0 && ! takeRequest())
            break;
    }

    endChildren();
    return 0;
}

bool ForkServer::takeRequest()
{
    Request request;
    const auto received = Request::receive (socket, request);

    // The engine sends whole requests; anything else was dropped with what it carried.
    if (received == Request::Received::request)
        startChild (request);

    // False only when the socket has ended, which stops serving; a malformed message is dropped
    // and the loop goes on.
    return received != Request::Received::ended;
}

void ForkServer::startChild (const Request& request)
{
    const auto source = request.descriptors[Request::source];
    const auto output = request.descriptors[Request::channel];
    const auto reply = request.descriptors[Request::end];
    const auto ring = request.descriptors[Request::ring];
    const auto server = ::getpid();
    const auto process = ::fork();

    if (process == 0)
    {
        // The child dies with the server, and keeps only its source, its socket
        // and its ring, moved last: the ring's place may hold one of the others.
        ::prctl (PR_SET_PDEATHSIG, SIGKILL);

        // A parent other than the server means the server died before prctl took effect, so no
        // death signal would come; the child exits instead.
        if (::getppid() != server || ::dup2 (source, STDIN_FILENO) < 0 || ::dup2 (output, STDOUT_FILENO) < 0
            || ::dup2 (ring, SoundRing::childDescriptor) < 0)
            ::_exit (ExitStatus::noChild);

        ::closefrom (SoundRing::childDescriptor + 1);

        sigset_t none;
        sigemptyset (&none);
        sigprocmask (SIG_SETMASK, &none, nullptr);
        ::_exit (decodeOne (request.countedFrames));
    }

    ::close (source);
    ::close (output);
    ::close (ring);

    // noChildStatus is shaped as a wait status whose exit code is ExitStatus::noChild, so the
    // engine reads a failed fork like any child's end.
    if (process < 0)
    {
        ::send (reply, &noChildStatus, sizeof (noChildStatus), MSG_NOSIGNAL);
        ::close (reply);
        return;
    }

    children[process] = Child { reply, false };
}

void ForkServer::reapChildren()
{
    signalfd_siginfo ended;

    // Signals of one kind merge, so one read may stand for several ends; draining clears
    // readiness, and the WNOHANG loop below reaps every ended child.
    while (::read (childEnded, &ended, sizeof (ended)) > 0) {}

    int status = 0;

    for (pid_t process; (process = ::waitpid (-1, &status, WNOHANG)) > 0;)
    {
        const auto child = children.find (process);

        if (child == children.end())
            continue;

        ::send (child->second.reply, &status, sizeof (status), MSG_NOSIGNAL);
        ::close (child->second.reply);
        children.erase (child);
    }
}

void ForkServer::killAbandonedChildren (const pollfd* waits, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (waits[i].revents == 0)
            continue;

        for (auto& [process, child] : children)
        {
            if (child.reply == waits[i].fd && ! child.killed)
            {
                ::kill (process, SIGKILL);
                child.killed = true;
            }
        }
    }
}

void ForkServer::endChildren()
{
    for (auto& [process, child] : children)
    {
        ::kill (process, SIGKILL);
        ::waitpid (process, nullptr, 0);
        ::close (child.reply);
    }

    children.clear();
}
