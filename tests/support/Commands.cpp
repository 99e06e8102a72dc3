/*
 * Shell and folder helpers for the tests: runCommand runs a line under /bin/sh and keeps its exit
 * code and standard output, quoted wraps a path in single quotes for such lines, and hashFolder
 * builds on both to hash every file below a folder; namesIn lists one folder's entries directly.
 */
#include "support/Commands.h"

namespace qentest
{

    CommandResult runCommand (const juce::String& commandLine, int timeoutMilliseconds)
    {
        juce::ChildProcess process;
        CommandResult result;

        // If the shell cannot start, the result keeps exitCode −1 and empty output.
        if (! process.start (juce::StringArray { "/bin/sh", "-c", commandLine }, juce::ChildProcess::wantStdOut))
            return result;

        // Output is read to its end before waiting; on timeout the process is killed and exitCode
        // stays −1.
        result.output = process.readAllProcessOutput();

        if (process.waitForProcessToFinish (timeoutMilliseconds))
            result.exitCode = (int) process.getExitCode();
        else
            process.kill();

        return result;
    }

    juce::String quoted (const juce::String& path)
    {
        // Each embedded quote closes the string, adds an escaped quote and reopens it: it's
        // becomes 'it'\''s'.
        return "'" + path.replace ("'", "'\\''") + "'";
    }

    std::map<juce::String, juce::String> hashFolder (const juce::File& folder)
    {
        std::map<juce::String, juce::String> hashes;
        // sha256sum prints "hash  ./path", split at its two spaces so keys keep the "./" prefix.
        const auto lines = juce::StringArray::fromLines (runCommand ("cd " + quoted (folder.getFullPathName())
                                                                     + " && find . -type f -exec sha256sum {} +")
                                                             .output.trim());

        for (const auto& line : lines)
            if (line.isNotEmpty())
                hashes[line.fromFirstOccurrenceOf ("  ", false, false)] = line.upToFirstOccurrenceOf ("  ", false, false);

        return hashes;
    }

    juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());

        // false makes the sort case-sensitive.
        names.sort (false);
        return names;
    }

} // namespace qentest
