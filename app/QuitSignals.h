#pragma once

#include "qen_utility/include_qen_utility.h"

#include <csignal>

/** Turns SIGTERM, SIGHUP and SIGINT (a kill, a logout, Ctrl-C in a terminal)
    into a call on the message thread, so that they quit the way closing the
    window does.

    A signal handler may do almost nothing safely: it only writes the signal's
    number into a pipe, which JUCE's Linux event loop watches on the message
    thread. This replaces JUCE's own SIGINT handler, which quits only when the
    message loop next wakes, up to two seconds later, and bypasses the
    application's quit request. Only one may exist at a time; deleting it puts
    the previous handlers back.
*/
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onSignal);
    ~QuitSignals();

    static constexpr int signalsHandled[] = { SIGTERM, SIGHUP, SIGINT };

private:
    static void handleSignal (int signal);
    void readPipe();

    std::function<void()> callback;
    struct sigaction previous[std::size (signalsHandled)] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitSignals)
};
