#include "cli/StopSignals.h"

#include <csignal>
#include <ctime>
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
    finished = true;
    waiter.join();
}

void StopSignals::waitForSignals()
{
    const auto signals = getStopSignals();
    const timespec pollInterval { 0, 50 * 1000 * 1000 };

    // A timed wait, so that the thread also notices when the program is done.
    while (! finished && ! stopRequested)
    {
        const auto signal = sigtimedwait (&signals, nullptr, &pollInterval);

        if (signal > 0)
        {
            signalNumber = signal;
            stopRequested = true;
        }
    }
}
