#pragma once

#include "support/TestSupport.h"

#include "files/FilesModel.h"

namespace qentest
{

    /** Writes a sine tone with sox; the extension of file picks the format and
    encoding holds sox's sample options (such as "-b 24" or "-e floating-point").
    Returns false when sox failed.
*/
    bool makeTone (const juce::File& file, int sampleRate, int channels, double seconds,
                   const juce::String& encoding = {});

    /** What soxi reports for a file: sample rate, bits per sample (0 for lossy
    formats) and length in samples.
*/
    struct SoxiProperties
    {
        int sampleRate = 0;
        int bits = 0;
        juce::int64 samples = 0;
    };

    SoxiProperties readWithSoxi (const juce::File& file);

    /** Makes a named pipe; false when it could not be made. */
    bool makeFifo (const juce::File& file);

    /** The listed paths, taken at one moment. */
    juce::StringArray listedPaths (FilesModel& model);

    /** Pumps the message loop until the model has read every listed entry. */
    bool waitUntilRead (FilesModel& model, int timeoutMilliseconds = 30000);

    /** The entries read (or found unreadable) so far. */
    int countRead (const std::vector<FileEntry>& entries);

    /** Checks on one copy of the list that the entries read come first and those
    still waiting after them.
*/
    testing::AssertionResult holdsReadingInvariant (FilesModel& model);

} // namespace qentest
