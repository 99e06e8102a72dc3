/*
 * Holds one source and how its conversion went, all behind one mutex: set lists a file and clears
 * its outcome, the engine's mark calls record the outcome, and the job reads it back afterwards.
 * The index arguments are ignored, as the list always has exactly one entry.
 */
#include "cli/OneFileList.h"

void OneFileList::set (const Source& source)
{
    const std::lock_guard<std::mutex> guard (lock);
    listed = source;
    converted = false;
    failure.clear();
}

bool OneFileList::isConverted()
{
    const std::lock_guard<std::mutex> guard (lock);
    return converted;
}

juce::String OneFileList::getFailure()
{
    const std::lock_guard<std::mutex> guard (lock);
    return failure;
}

int OneFileList::size()
{
    return 1;
}

ConversionList::Source OneFileList::getSource (int index)
{
    const std::lock_guard<std::mutex> guard (lock);
    // Any index other than 0 gets an empty Source.
    return index == 0 ? listed : Source {};
}

void OneFileList::markConverted (int, const juce::File&)
{
    const std::lock_guard<std::mutex> guard (lock);
    converted = true;
    failure.clear();
}

void OneFileList::markFailed (int, const juce::File&, const juce::String& reason)
{
    const std::lock_guard<std::mutex> guard (lock);
    // converted is left as it is; set clears it before each new file, so a failure is read through
    // getFailure.
    failure = reason;
}

void OneFileList::clearFailures()
{
    const std::lock_guard<std::mutex> guard (lock);
    failure.clear();
}
