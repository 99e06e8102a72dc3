#pragma once

#include "conversion/Converter.h"
#include "files/FolderWalk.h"
#include "screening/InputType.h"

#include <unordered_set>

/** One listed input file and the properties read from it. */
struct FileEntry
{
    /** Waiting until the reading thread reaches the entry; then read, or unreadable
        when no reader could be opened for it.
    */
    enum State { waiting, read, unreadable };

    juce::File file;
    int type = InputType::unknown;
    juce::String length;
    unsigned int bitDepth = 0;
    double sampleRate = 0.0;
    State state = waiting;

    /** The coding of a file whose container holds several (AAC in an M4A file,
        Opus in an Ogg one), as the decoding helper names it; empty otherwise.
    */
    juce::String coding;

    /** Why the file cannot be read, in words for the file list; empty unless unreadable. */
    juce::String refusal;

    /** Why the last batch gave no output for the file; empty unless it failed. */
    juce::String failure;

    /** True once a batch has given the file its complete output; such entries
        leave the list when the batch ends or is cancelled.
    */
    bool converted = false;

    /** The folder the file came from, relative to the dropped folder's parent
        ("Album/CD1"); empty for a file dropped as it is. Its output goes there,
        under the destination, in every batch that tries it.
    */
    juce::String folder {};
    FileIdentity identity {};

    /** The length the reader found, in frames at sampleRate; 0 until read. */
    juce::int64 lengthInSamples = 0;
};

/** The application's one list of input files. Dropped paths are walked into
    entries, and the entries' properties read one by one, on a background thread.

    files, nextToRead and the walk are shared by the message thread, the reading
    thread and the conversion thread: every access holds lock. Entries below
    nextToRead have been read (or found unreadable), entries from it on are
    waiting. The reading thread never holds lock while it looks at the disk.
*/
class FilesModel : public juce::ChangeBroadcaster,
                   public juce::TimeSliceClient
{
public:
    FilesModel();
    ~FilesModel() override;

    /** Queues the paths to be walked on the reading thread, which lists the
        files with an accepted extension, and the accepted files inside folders,
        that are not listed yet; then it reads them.
    */
    void addFiles (const juce::StringArray& paths);

    /** Walks the queued paths, then reads the properties of the entries from
        nextToRead on, for a few milliseconds; leaves the thread when nothing is
        left to do.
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

    /** "WAV", "AIFF", "FLAC", "MP3" or "OGG", the container's extension for the
        types the decoding helper reads ("M4A", "OPUS"), "-" for an unknown type;
        empty while the entry waits or when the index is out of range.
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

    /** The share of listed files whose properties have been read; 1 when empty,
        below 1 while a walk goes on.
    */
    float getReadingProgress();

    /** True when nothing is left to walk and no listed entry is waiting to be read. */
    bool isReadingFinished();

    /** True when every path added has been walked into entries. */
    bool isWalkFinished();

    //==============================================================================
    static juce::String getTypeString (int type);
    static juce::String getTypeString (const FileEntry& entry);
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

    /** Takes one step of the walk, or else reads the entry at nextToRead; false
        when nothing is left to do.
    */
    bool workOnNext();

    /** Tells the listeners of the steps taken, at most every few tens of milliseconds. */
    void sendProgressMessage();

    void walk (const FolderWalk::Work& work);
    void read (FileEntry entry);
    void readProperties (FileEntry& entry);
    void append (const FolderWalk::Found& found);

    // Guarded by lock, like files: the paths queued, and what is listed, by path
    // and by real file, so that neither is listed twice.
    FolderWalk folderWalk;
    std::unordered_set<juce::String> pathsListed;
    std::set<FileIdentity> filesListed;

    // True from the moment the reading step finds nothing left, until addFiles
    // registers the model again; guarded by lock.
    bool leavingReadThread = true;

    // When the reading thread last sent a change message after a step; only it uses this.
    double lastProgressMessage = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilesModel)
};
