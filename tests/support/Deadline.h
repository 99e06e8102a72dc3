#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <thread>

namespace qentest
{

    /** Ends the test program with a message naming what it was doing if the object
    lives longer than its time limit: a hang fails the test instead of stopping it.
*/
    class Deadline
    {
    public:
        Deadline (const juce::String& what, int seconds);
        ~Deadline();

    private:
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        std::thread watcher;
    };

} // namespace qentest
