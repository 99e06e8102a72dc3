/*
 * Converts a list of already read files with several engines at once: each job thread claims the
 * next entry index and converts that file alone through its own one-file list. Counts, finished
 * seconds and progress output change only under reportLock, which the main thread also holds while
 * it refreshes the progress line every 50 ms until the last job ends. run creates the jobs, waits
 * for them, joins and deletes them, and returns how many files failed.
 */
#include "cli/ParallelConversion.h"
#include "readers/LengthKnownAtEnd.h"
#include "cli/OneFileList.h"

#include <thread>

/** One engine, the list it converts from, and the thread that drives it. */
class ParallelConversion::Job
{
public:
    // noPacing runs the engine without pacing between slices.
    explicit Job (const FormatRegistry& registry) : engine (registry, Converter::noPacing) {}

    Converter engine;
    OneFileList list;
    // Atomic because the job thread writes it while the main thread reads it in getSecondsDone.
    std::atomic<double> secondsOfCurrentFile { 0.0 };
    std::thread thread;
};

ParallelConversion::ParallelConversion (const FormatRegistry& registryToUse, std::vector<FileEntry> entriesToConvert,
                                        const Settings& settingsToUse, ProgressLine& progressLine)
    : registry (registryToUse),
      entries (std::move (entriesToConvert)), settings (settingsToUse), progress (progressLine)
{
}

ParallelConversion::~ParallelConversion() = default;

int ParallelConversion::run (const std::atomic<bool>& stopRequested)
{
    // An engine more than there are files would only wait.
    for (int i = 0; i < juce::jlimit (1, juce::jmax (1, (int) entries.size()), settings.jobs); ++i)
        jobs.push_back (std::make_unique<Job> (registry));

    jobsRunning = (int) jobs.size();

    // Each lambda holds a reference to its Job object, whose address does not change because the
    // vector owns it through a unique_ptr.
    for (auto& job : jobs)
        job->thread = std::thread ([this, &job = *job, &stopRequested] { runJob (job, stopRequested); });

    {
        // Woken as each job ends, so the run ends with its last job, not up to
        // a progress interval later; the timeout keeps the progress line moving.
        std::unique_lock<std::mutex> lock (reportLock);

        // The do-while prints the line at least once; the predicate is checked under the lock, so
        // a job ending between two waits is not missed.
        do
            progress.update (filesDone, getSecondsDone());
        while (! jobEnded.wait_for (lock, std::chrono::milliseconds (50), [this] { return jobsRunning == 0; }));
    }

    // Every thread is joined before the jobs are deleted, so no thread still uses a Job as it is
    // destroyed.
    for (auto& job : jobs)
        job->thread.join();

    // Deleting the engines removes the outputs a stop interrupted.
    jobs.clear();
    progress.finish();
    return filesFailed;
}

void ParallelConversion::runJob (Job& job, const std::atomic<bool>& stopRequested)
{
    while (! stopRequested)
    {
        const auto index = nextEntry++;

        // Past the last entry every job leaves its loop, and the one that ends last brings
        // jobsRunning to 0.
        if (index >= entries.size())
            break;

        convertEntry (job, entries[index], stopRequested);
    }

    // The decrement and the notify happen under the lock the main thread waits with, so its wakeup
    // sees the new count.
    const std::lock_guard<std::mutex> lock (reportLock);
    --jobsRunning;
    jobEnded.notify_one();
}

void ParallelConversion::convertEntry (Job& job, const FileEntry& entry, const std::atomic<bool>& stopRequested)
{
    // A file that could not be read fails with its reading's reason and never reaches an engine.
    if (entry.state != FileEntry::read)
    {
        reportFailed (entry, entry.refusal);
        return;
    }

    // The engine converts its list from the start: a list of this one file.
    job.list.set ({ entry.file, entry.type, settings.outputFolder == juce::File() ? juce::String() : entry.folder });
    job.secondsOfCurrentFile = getListedSeconds (entry);
    job.engine.setReadingBack (settings.readingBack);
    job.engine.setUpBatch (job.list, getDestination (entry), settings.choice, settings.tags);

    // A negative slice result ends the file; a stop returns without reporting, so the file counts
    // neither as done nor as failed.
    while (job.engine.runSlice() >= 0)
        if (stopRequested)
            return;

    // Zeroed before the report adds the file's seconds to secondsOfFilesDone, so getSecondsDone
    // does not count them twice.
    job.secondsOfCurrentFile = 0.0;

    if (job.list.isConverted())
        reportConverted (entry, job.engine.getLastOutput());
    else
        reportFailed (entry, job.list.getFailure());
}

juce::File ParallelConversion::getDestination (const FileEntry& entry) const
{
    return settings.outputFolder == juce::File() ? entry.file.getParentDirectory() : settings.outputFolder;
}

double ParallelConversion::getSecondsDone() const
{
    auto seconds = secondsOfFilesDone;

    // For example 60 s of finished files plus a job a quarter through a 40 s file give 70 s.
    for (const auto& job : jobs)
        seconds += (double) job->engine.getFileProgress() * job->secondsOfCurrentFile.load();

    return seconds;
}

double ParallelConversion::getListedSeconds (const FileEntry& entry)
{
    // A file whose length is unknown or whose rate is 0 counts as 0 seconds, which also avoids
    // dividing by zero.
    const auto isListed = entry.state == FileEntry::read && entry.sampleRate > 0.0 && entry.lengthInSamples != LengthKnownAtEnd::unknownLength;
    return isListed ? (double) entry.lengthInSamples / entry.sampleRate : 0.0;
}

void ParallelConversion::reportConverted (const FileEntry& entry, const juce::File& output)
{
    const std::lock_guard<std::mutex> lock (reportLock);
    ++filesDone;
    secondsOfFilesDone += getListedSeconds (entry);
    progress.fileConverted (entry.file, output);
}

void ParallelConversion::reportFailed (const FileEntry& entry, const juce::String& reason)
{
    const std::lock_guard<std::mutex> lock (reportLock);
    ++filesFailed;
    // Failed files add their seconds too, so the done total can reach the total summed from every
    // entry in main.
    secondsOfFilesDone += getListedSeconds (entry);
    progress.fileFailed (entry.file, reason);
}
