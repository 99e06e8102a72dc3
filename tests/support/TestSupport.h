#pragma once

#include <gtest/gtest.h>

#include "qen_utility/include_qen_utility.h"

namespace qentest
{

/** Runs the message loop for the given time, so timers and change messages are delivered. */
void pumpMessages (int milliseconds);

/** Pumps the message loop until the condition holds or the time runs out; returns the condition. */
bool pumpUntil (std::function<bool()> condition, int timeoutMilliseconds);

/** Paints a component (and its children) into an ARGB image of its size. */
juce::Image render (juce::Component& component);

/** Runs a command line through the shell; returns its exit code and standard output. */
struct CommandResult
{
    int exitCode = -1;
    juce::String output;
};

CommandResult runCommand (const juce::String& commandLine, int timeoutMilliseconds = 120000);

/** Quotes a path for the shell. */
juce::String quoted (const juce::String& path);

/** The names in a folder, hidden ones and folders included, sorted. */
juce::StringArray namesIn (const juce::File& folder);

/** A fresh folder that is deleted with the object. */
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();

    juce::File getChildFile (const juce::String& name) const { return folder.getChildFile (name); }

    const juce::File folder;
};

} // namespace qentest
