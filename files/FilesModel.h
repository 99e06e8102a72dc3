#pragma once

#include "conversion/Converter.h"

/** One listed input file and the properties read from it. */
struct FileEntry
{
    /** Waiting until the reading thread reaches the entry; then read, or unreadable
        when no reader could be opened for it.
    */
    enum State { waiting, read, unreadable };

    juce::File file;
    int type = -1;
    juce::String length;
    juce::int64 lengthInSamples = 0;
    unsigned int bitDepth = 0;
    double sampleRate = 0.0;
    State state = waiting;

    /** Why the last batch gave no output for the file; empty unless it failed. */
    juce::String failure;

    /** True once a batch has given the file its complete output; such entries
        leave the list when the batch ends or is cancelled.
    */
    bool converted = false;
};

/** The application's one list of input files, whose properties are read one by
    one on a background thread.

    files and nextToRead are shared by the message thread, the reading thread and
    the conversion thread: every access holds lock. Entries below nextToRead have
    been read (or found unreadable), entries from it on are waiting. The reading
    thread never holds lock while it opens a file.
*/
class FilesModel : public juce::ChangeBroadcaster,
                   public juce::TimeSliceClient
{
public:
    FilesModel();
    ~FilesModel() override;

    /** Lists the paths with an accepted extension that are not listed yet, and
        sets the reading thread going.
    */
    void addFiles (const juce::StringArray& paths);

    /** Reads the properties of the entries from nextToRead on, for a few
        milliseconds; leaves the thread when none is waiting.
    */
    int useTimeSlice() override;

    /** Removes one entry; nextToRead moves down with a removal below it, so it
        keeps pointing at the same waiting entry. A file whose output was
        interrupted by a cancel is then not resumed: that output is removed.
    */
    void removeEntry (int index);

    /** Empties the list and sets nextToRead to 0; an interrupted output is removed. */
    void clear();

    /** Replaces the list with entries whose properties have been read already. */
    void setReadEntries (const std::vector<FileEntry>& entries);

    //==============================================================================
    // The outcomes of a batch, recorded by the engine. An entry is found by the
    // index the engine opened it at, or by its file where the list has changed
    // since (a removal while a batch was cancelled).

    /** Marks the entry of source as converted: its output is complete. */
    void markConverted (int index, const juce::File& source);

    /** Marks the entry of source as failed, for the reason given. */
    void markFailed (int index, const juce::File& source, const juce::String& reason);

    /** Forgets the failures of a previous batch: the next one tries those files again. */
    void clearFailures();

    /** Removes the converted entries. */
    void removeConverted();

    /** "WAV", "AIFF", "FLAC", "MP3" or "OGG", "-" for an unknown type; empty while
        the entry waits or when the index is out of range.
    */
    juce::String getFileTypeStringAt (int index);

    /** Such as "44.1kHz"; "-" for an unreadable entry; empty while the entry waits
        or when the index is out of range.
    */
    juce::String getSampleRateStringAt (int index);

    /** A copy of entry index, taken under the lock; an empty entry when out of range. */
    FileEntry getEntry (int index);

    /** The number of listed files, taken under the lock. */
    int size();
    bool isEmpty();

    /** The share of listed files whose properties have been read; 1 when empty. */
    float getReadingProgress();

    /** True when no listed entry is waiting to be read. */
    bool isReadingFinished();

    //==============================================================================
    static juce::String getTypeString (int type);
    static juce::String getSampleRateString (double sampleRate);
    static juce::String getLengthString (juce::int64 lengthInSamples, double sampleRate);

    //==============================================================================
    juce::CriticalSection lock;
    std::vector<FileEntry> files;
    int nextToRead = 0;

    juce::TimeSliceThread readThread { "qenConvert read files" };
    juce::SharedResourcePointer<Converter> converter;

private:
    /** The entry of source, at index or elsewhere; nullptr when it is no longer listed. Under lock. */
    FileEntry* findEntry (int index, const juce::File& source);

    /** Erases the entries for which remove is true, keeping nextToRead on the same
        waiting entry; returns the files removed. Under lock.
    */
    juce::Array<juce::File> eraseEntries (std::function<bool (size_t index, const FileEntry&)> remove);

    /** Reads the entry at nextToRead; false when none is waiting. */
    bool readNextEntry();
    void readProperties (FileEntry& entry);

    // True from the moment the reading step finds nothing left, until addFiles
    // registers the model again; guarded by lock.
    bool leavingReadThread = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilesModel)
};
