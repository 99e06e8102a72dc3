/*
 * Shells out to sox and soxi to make and inspect sound files, makes named pipes, and inspects a
 * FilesModel's list. For the list it gives a snapshot of the paths, a count of the entries read, a
 * message-loop wait until reading ends, and a check that read entries come before waiting ones.
 */
#include "support/FilesTestSupport.h"

#include <sys/stat.h>

namespace qentest
{

    bool makeTone (const juce::File& file, int sampleRate, int channels, double seconds, const juce::String& encoding)
    {
        // 2>&1 folds sox's errors into the captured output. Success needs both exit status 0 and
        // the file existing afterwards.
        const auto command = "sox -n -r " + juce::String (sampleRate) + " -c " + juce::String (channels) + " "
                           + encoding + " " + quoted (file.getFullPathName())
                           + " synth " + juce::String (seconds) + " sine 440 2>&1";
        return runCommand (command).exitCode == 0 && file.existsAsFile();
    }

    SoxiProperties readWithSoxi (const juce::File& file)
    {
        // The three soxi calls are chained with &&, so one failure stops the rest. The output then
        // has fewer than three lines, which gives all zeros.
        const auto output = runCommand ("soxi -r " + quoted (file.getFullPathName())
                                        + " && soxi -b " + quoted (file.getFullPathName())
                                        + " && soxi -s " + quoted (file.getFullPathName()))
                                .output;
        const auto lines = juce::StringArray::fromLines (output.trim());

        if (lines.size() != 3)
            return {};

        return { lines[0].getIntValue(), lines[1].getIntValue(), lines[2].getLargeIntValue() };
    }

    bool makeFifo (const juce::File& file)
    {
        // The pipe can be read and written only by its owner. The call fails if the path already
        // exists.
        return mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
    }

    juce::StringArray listedPaths (FilesModel& model)
    {
        juce::StringArray paths;

        for (const auto& entry : model.getEntries())
            paths.add (entry.file.getFullPathName());

        return paths;
    }

    int countRead (const std::vector<FileEntry>& entries)
    {
        // Anything no longer waiting counts, whether it was read or found unreadable.
        return (int) std::count_if (entries.begin(), entries.end(), [] (auto& e) { return e.state != FileEntry::waiting; });
    }

    bool waitUntilRead (FilesModel& model, int timeoutMilliseconds)
    {
        return pumpUntil ([&model] { return model.isReadingFinished(); }, timeoutMilliseconds);
    }

    testing::AssertionResult holdsReadingInvariant (FilesModel& model)
    {
        // The count and the check both use this one copy, so the reading thread cannot change the
        // list between them.
        const auto entries = model.getEntries();
        const auto read = countRead (entries);

        for (int i = 0; i < (int) entries.size(); ++i)
        {
            const auto waiting = entries[(size_t) i].state == FileEntry::waiting;

            // Example: the states read, waiting, read give read = 2. Entry 1 waits with i < 2, so
            // the failure reads "entry 1 waits after 2 read entries".
            if (waiting != (i >= read))
                return testing::AssertionFailure() << "entry " << i << (waiting ? " waits" : " is read")
                                                   << " after " << read << " read entries";
        }

        return testing::AssertionSuccess();
    }

} // namespace qentest
