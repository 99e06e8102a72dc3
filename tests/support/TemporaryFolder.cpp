/*
 * Gives each TemporaryFolder its own new folder in the system's temporary directory, which is
 * removed with everything in it when the object is destroyed.
 */
#include "support/TemporaryFolder.h"

#include <cstdlib>

namespace qentest
{

    namespace
    {
        // mkdtemp creates the folder atomically: tests running in parallel never share one.
        juce::File createUniqueFolder()
        {
            auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getChildFile ("qen-test-XXXXXX")
                               .getFullPathName()
                               .toStdString();

            // mkdtemp writes the chosen name over the X's in pattern, so pattern then names the
            // folder it made; if mkdtemp fails, the File is empty.
            return juce::File (mkdtemp (pattern.data()) != nullptr ? juce::String (pattern) : juce::String());
        }
    }

    TemporaryFolder::TemporaryFolder()
        : folder (createUniqueFolder())
    {
    }

    TemporaryFolder::~TemporaryFolder()
    {
        folder.deleteRecursively();
    }

} // namespace qentest
