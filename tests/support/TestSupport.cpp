#include "support/TestSupport.h"

#include <cstdlib>

namespace qentest
{

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool pumpUntil (std::function<bool()> condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        pumpMessages (10);
    }

    return true;
}

juce::Image render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

CommandResult runCommand (const juce::String& commandLine, int timeoutMilliseconds)
{
    juce::ChildProcess process;
    CommandResult result;

    if (! process.start (juce::StringArray { "/bin/sh", "-c", commandLine }, juce::ChildProcess::wantStdOut))
        return result;

    result.output = process.readAllProcessOutput();

    if (process.waitForProcessToFinish (timeoutMilliseconds))
        result.exitCode = (int) process.getExitCode();
    else
        process.kill();

    return result;
}

juce::String quoted (const juce::String& path)
{
    return "'" + path.replace ("'", "'\\''") + "'";
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());

    names.sort (false);
    return names;
}

namespace
{
    // mkdtemp creates the folder atomically: tests running in parallel never share one.
    juce::File createUniqueFolder()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("qen-test-XXXXXX").getFullPathName().toStdString();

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
