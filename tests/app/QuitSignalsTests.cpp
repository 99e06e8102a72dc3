/*
 * Checks QuitSignals: while an instance lives, each signal in signalsHandled, raised from another
 * thread, must produce exactly one call of its callback on the message thread, and destroying the
 * instance must restore the handlers that were installed before it.
 */
#include "support/WindowTestSupport.h"

#include "app/QuitSignals.h"

#include <thread>
#include <unistd.h>

// Each signal, sent to the process from any thread, becomes one call on the
// message thread.
TEST (QuitSignals, EachSignalBecomesACallOnTheMessageThread)
{
    for (auto signal : QuitSignals::signalsHandled)
    {
        int calls = 0;
        bool onMessageThread = false;

        {
            // Scoped per signal, so the instance is destroyed before calls is checked and before
            // the next signal is tried.
            const QuitSignals signals ([&] {
                ++calls;
                onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
            });

            // The signal is raised from a separate thread and joined, so the callback cannot
            // depend on the sender being the message thread.
            std::thread ([signal] { ::kill (::getpid(), signal); }).join();
            EXPECT_TRUE (qentest::pumpUntil ([&] { return calls > 0; }, 2000)) << signal;
            // Extra pumping gives a duplicate call time to arrive, so the check for exactly one
            // call below can catch it.
            qentest::pumpMessages (50);
        }

        EXPECT_EQ (calls, 1) << signal;
        EXPECT_TRUE (onMessageThread) << signal;
    }
}

TEST (QuitSignals, DeletedTheyPutThePreviousHandlersBack)
{
    // One slot per handled signal for the handlers before and after the instance's lifetime,
    // compared by sa_handler only.
    struct sigaction before[std::size (QuitSignals::signalsHandled)] = {}, after[std::size (QuitSignals::signalsHandled)] = {};

    for (size_t i = 0; i < std::size (QuitSignals::signalsHandled); ++i)
        ::sigaction (QuitSignals::signalsHandled[i], nullptr, &before[i]);

    {
        const QuitSignals signals ([] {});
        struct sigaction during = {};
        ::sigaction (SIGTERM, nullptr, &during);
        EXPECT_NE (during.sa_handler, before[0].sa_handler);
    }

    for (size_t i = 0; i < std::size (QuitSignals::signalsHandled); ++i)
    {
        ::sigaction (QuitSignals::signalsHandled[i], nullptr, &after[i]);
        EXPECT_EQ (after[i].sa_handler, before[i].sa_handler) << QuitSignals::signalsHandled[i];
    }
}
