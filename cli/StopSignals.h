#pragma once

#include <atomic>
#include <thread>

/** Turns SIGINT, SIGTERM and SIGHUP into a stop request that the converting
    threads see between two blocks. The signals are blocked in every thread and
    taken by one thread of this object's own (sigwait), so no code runs in
    a signal handler. Construct it before any other thread starts: threads
    inherit the blocked signals.
*/
class StopSignals
{
public:
    StopSignals();
    ~StopSignals();

    /** Raised once a stop signal has arrived. */
    const std::atomic<bool>& getStopRequest() const noexcept { return stopRequested; }

    /** The signal that asked to stop, or 0. */
    int getSignal() const noexcept { return signalNumber; }

private:
    void waitForSignals();

    std::atomic<bool> stopRequested { false }, finished { false };
    std::atomic<int> signalNumber { 0 };
    std::thread waiter;
};
