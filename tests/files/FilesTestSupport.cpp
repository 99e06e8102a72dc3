/*
 * Sets up and inspects fixtures for the file-list tests. Audio and named-pipe files come from sox
 * and mkfifo, and soxi reads a file's rate, bit depth and sample count back. A FilesModel's list
 * is set or read while holding its lock. waitUntilRead pumps until the model reports that reading
 * is finished. holdsReadingInvariant then checks that each entry before nextToRead has left the
 * waiting state and each one from it on still waits.
 */
#include "FilesTestSupport.h"

#include <sys/stat.h>

namespace qentest
{

bool makeTone (const juce::File& file, int sampleRate, int channels, double seconds, const juce::String& encoding)
{
    // 2>&1 folds sox's error text into the captured output. Success needs both exit code 0 and the
    // file being there afterwards.
    const auto command = "sox -n -r " + juce::String (sampleRate) + " -c " + juce::String (channels) + " "
                       + encoding + " " + quoted (file.getFullPathName())
                       + " synth " + juce::String (seconds) + " sine 440 2>&1";
    return runCommand (command).exitCode == 0 && file.existsAsFile();
}

SoxiProperties readWithSoxi (const juce::File& file)
{
    // The three soxi calls are chained with &&, so a failing one stops the rest. Fewer than three
    // lines then come back, which yields default-constructed properties.
    const auto output = runCommand ("soxi -r " + quoted (file.getFullPathName())
                                    + " && soxi -b " + quoted (file.getFullPathName())
                                    + " && soxi -s " + quoted (file.getFullPathName())).output;
    const auto lines = juce::StringArray::fromLines (output.trim());

    if (lines.size() != 3)
        return {};

    // The order follows the commands: rate, then bits, then samples. The sample count is read as a
    // large int because it can pass the int range.
    return { lines[0].getIntValue(), lines[1].getIntValue(), lines[2].getLargeIntValue() };
}

bool makeFifo (const juce::File& file)
{
    // Mode 0600 gives read and write to the owner only, and mkfifo returns 0 on success.
    return mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
}

void setList (FilesModel& model, const std::vector<FileEntry>& files, int nextToRead)
{
    // Files and nextToRead are written under one hold of the model's lock, so code taking the same
    // lock sees both changed together.
    const juce::ScopedLock sl (model.lock);
    model.files = files;
    model.nextToRead = nextToRead;
}

juce::StringArray listedPaths (FilesModel& model)
{
    const juce::ScopedLock sl (model.lock);
    juce::StringArray paths;

    for (const auto& entry : model.files)
        paths.add (entry.file.getFullPathName());

    return paths;
}

bool waitUntilRead (FilesModel& model, int timeoutMilliseconds)
{
    return pumpUntil ([&model] { return model.isReadingFinished(); }, timeoutMilliseconds);
}

testing::AssertionResult holdsReadingInvariant (FilesModel& model)
{
    const juce::ScopedLock sl (model.lock);

    // nextToRead may equal the size, meaning all entries are read: with three entries it may be 0
    // to 3.
    if (model.nextToRead < 0 || model.nextToRead > (int) model.files.size())
        return testing::AssertionFailure() << "nextToRead " << model.nextToRead << " of " << model.files.size();

    for (int i = 0; i < (int) model.files.size(); ++i)
    {
        const auto waiting = model.files[(size_t) i].state == FileEntry::waiting;

        // Entries are read in list order. With nextToRead 2 of 4, entries 0 and 1 must not wait
        // and entries 2 and 3 must.
        if (waiting != (i >= model.nextToRead))
            return testing::AssertionFailure() << "entry " << i << (waiting ? " waits" : " is read")
                                               << " with nextToRead " << model.nextToRead;
    }

    return testing::AssertionSuccess();
}

} // namespace qentest
