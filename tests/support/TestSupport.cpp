/*
 * Helpers for tests that drive JUCE's message loop and build file entries without a reading
 * thread.
 */
#include "support/TestSupport.h"

namespace qentest
{

    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    bool pumpUntil (std::function<bool()> condition, int timeoutMilliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

        // The condition is tested before each 10 ms slice of the loop. A condition that is already
        // true returns at once without pumping, and a pump that crosses the deadline still gets
        // one more test of the condition.
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            pumpMessages (10);
        }

        return true;
    }

    // Sets only the fields the list shows; the rest keep FileEntry's defaults.
    FileEntry listedEntry (const juce::File& file, int type, const juce::String& length, unsigned int bitDepth,
                           double sampleRate, FileEntry::State state)
    {
        FileEntry entry;
        entry.file = file;
        entry.type = type;
        entry.length = length;
        entry.bitDepth = bitDepth;
        entry.sampleRate = sampleRate;
        entry.state = state;
        return entry;
    }

} // namespace qentest
