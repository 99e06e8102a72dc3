#pragma once

#include "support/Commands.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include "files/FilesModel.h"

namespace qentest
{

    /** Runs the message loop for the given time, so timers and change messages are delivered. */
    void pumpMessages (int milliseconds);

    /** Pumps the message loop until the condition holds or the time runs out; returns the condition. */
    bool pumpUntil (std::function<bool()> condition, int timeoutMilliseconds);

    /** Counts the change messages a broadcaster delivers. */
    struct ChangeCounter : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };

    /** An entry as the reading thread leaves it, for a list set without reading. */
    FileEntry listedEntry (const juce::File& file, int type, const juce::String& length, unsigned int bitDepth,
                           double sampleRate, FileEntry::State state = FileEntry::read);

} // namespace qentest
