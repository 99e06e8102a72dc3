#include "cli/StopSignals.h"

#include <csignal>
#include <initializer_list>

namespace
{
    sigset_t getStopSignals()
    {
        sigset_t signals;
        sigemptyset (&signals);

        for (auto signal : { SIGINT, SIGTERM, SIGHUP })
            sigaddset (&signals, signal);

        return signals;
    }
}

StopSignals::StopSignals()
{
    const auto signals = getStopSignals();
    pthread_sigmask (SIG_BLOCK, &signals, nullptr);
    waiter = std::thread ([this] { waitForSignals(); });
}

StopSignals::~StopSignals()
{
    // The waiter takes one of its own signals, sent to it alone, as the word
    // to end: no timed polling that would hold the program's exit up.
    finished = true;
    pthread_kill (waiter.native_handle(), SIGHUP);
    waiter.join();
}

void StopSignals::waitForSignals()
{
    const auto signals = getStopSignals();

    for (;;)
    {
        int signal = 0;

        if (sigwait (&signals, &signal) != 0 || finished)
            return;

        if (! stopRequested)
        {
            signalNumber = signal;
            stopRequested = true;
        }
    }
}
