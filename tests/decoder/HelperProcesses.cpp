/*
 * Finds the qen-decoder processes this test program started, by id: servers are its direct
 * children, and decodes are children of those servers. Both lookups go through pgrep.
 */
#include "HelperProcesses.h"
#include "support/Commands.h"

#include <unistd.h>

namespace
{
    juce::StringArray findChildren (const juce::String& parents)
    {
        // -x matches the process name exactly, and -P takes a comma-separated list of parent ids,
        // which findHelperDecodes passes.
        const auto listed = qentest::runCommand ("pgrep -x -P " + parents + " qen-decoder");
        // Trimming drops pgrep's final newline, so no empty entry is left after the last id.
        return juce::StringArray::fromLines (listed.output.trim());
    }
}

namespace qentest
{
    juce::StringArray findHelperServers()
    {
        return findChildren (juce::String (getpid()));
    }

    juce::StringArray findHelperDecodes()
    {
        const auto servers = findHelperServers();
        // With no servers the result is empty, so pgrep is never run with an empty -P list.
        return servers.isEmpty() ? juce::StringArray() : findChildren (servers.joinIntoString (","));
    }
}
