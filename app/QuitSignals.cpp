/*
 * Routes quit signals through a self-pipe: the handler writes one byte per signal, the event loop
 * calls readPipe on the message thread, and readPipe drains the pipe and calls the callback once.
 */
#include "app/QuitSignals.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    // The pipe's ends, reached by the handler: [0] is read on the message thread.
    int signalPipe[2] = { -1, -1 };
}

QuitSignals::QuitSignals (std::function<void()> onSignal)
    : callback (std::move (onSignal))
{
    jassert (signalPipe[0] < 0);

    // Non-blocking, so the handler's write never blocks on a full pipe and readPipe's loop ends
    // once it is empty; if pipe2 fails, no handler is installed.
    if (::pipe2 (signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    juce::LinuxEventLoop::registerFdCallback (signalPipe[0], [this] (int) { readPipe(); });

    struct sigaction action = {};
    action.sa_handler = handleSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset (&action.sa_mask);

    for (size_t i = 0; i < std::size (signalsHandled); ++i)
        ::sigaction (signalsHandled[i], &action, &previous[i]);
}

QuitSignals::~QuitSignals()
{
    if (signalPipe[0] < 0)
        return;

    for (size_t i = 0; i < std::size (signalsHandled); ++i)
        ::sigaction (signalsHandled[i], &previous[i], nullptr);

    juce::LinuxEventLoop::unregisterFdCallback (signalPipe[0]);
    ::close (signalPipe[0]);
    ::close (signalPipe[1]);
    // Reset so that a later QuitSignals passes the assertion.
    signalPipe[0] = signalPipe[1] = -1;
}

void QuitSignals::handleSignal (int signal)
{
    // Only what is safe in a handler; a full pipe already holds a request.
    const auto savedError = errno;
    const auto byte = (char) signal;
    [[maybe_unused]] const auto written = ::write (signalPipe[1], &byte, 1);
    errno = savedError;
}

void QuitSignals::readPipe()
{
    char bytes[64];
    auto requested = false;

    while (::read (signalPipe[0], bytes, sizeof (bytes)) > 0)
        requested = true;

    if (requested && callback)
        callback();
}
