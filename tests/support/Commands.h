#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace qentest
{

    /** Runs a command line through the shell; returns its exit code and standard output. */
    struct CommandResult
    {
        int exitCode = -1;
        juce::String output;
    };

    CommandResult runCommand (const juce::String& commandLine, int timeoutMilliseconds = 120000);

    /** Quotes a path for the shell. */
    juce::String quoted (const juce::String& path);

    /** The SHA-256 of every file below folder, by path relative to it. */
    std::map<juce::String, juce::String> hashFolder (const juce::File& folder);

    /** The names in a folder, hidden ones and folders included, sorted. */
    juce::StringArray namesIn (const juce::File& folder);

} // namespace qentest
