#pragma once

#include "cli/ProgressLine.h"
#include "conversion/Converter.h"
#include "files/FileEntry.h"

#include <condition_variable>

/** Converts listed files several at a time, each job on an engine of its own
    driven without the pauses the desktop engine asks for: the same screening,
    writers, partial names and failure reasons as the window, on every core.

    Jobs take the next file from one shared index, so a long file on one job
    does not hold the others up. A stop request is seen within a block; the
    outputs in progress are then removed, never left short under a final name.
*/
class ParallelConversion
{
public:
    struct Settings
    {
        int choice = 0;
        juce::File outputFolder; // none: each output beside its source
        int jobs = 1;
        Converter::Tags tags = Converter::Tags::carried;
        bool readingBack = true; // each output read back before it takes its final name
    };

    ParallelConversion (const FormatRegistry&, std::vector<FileEntry> entriesToConvert, const Settings&, ProgressLine&);
    ~ParallelConversion();

    /** Converts every entry, unless stopRequested is raised; returns the number
        of files that failed.
    */
    int run (const std::atomic<bool>& stopRequested);

    /** The seconds of sound the list read in an entry: none for a file it could
        not read, or whose length comes only at the end of its conversion, which
        the progress then leaves out.
    */
    static double getListedSeconds (const FileEntry&);

private:
    class Job;

    void runJob (Job&, const std::atomic<bool>& stopRequested);
    void convertEntry (Job&, const FileEntry&, const std::atomic<bool>& stopRequested);
    juce::File getDestination (const FileEntry&) const;
    double getSecondsDone() const;

    void reportConverted (const FileEntry&, const juce::File& output);
    void reportFailed (const FileEntry&, const juce::String& reason);

    const FormatRegistry& registry;
    const std::vector<FileEntry> entries;
    const Settings settings;
    ProgressLine& progress;

    std::atomic<size_t> nextEntry { 0 };
    std::vector<std::unique_ptr<Job>> jobs;

    std::mutex reportLock; // guards progress and what follows
    std::condition_variable jobEnded;
    int filesDone = 0, filesFailed = 0, jobsRunning = 0;
    double secondsOfFilesDone = 0.0;
};
