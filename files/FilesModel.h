#pragma once

#include "conversion/ConversionList.h"
#include "files/FileEntry.h"

#include <juce_events/juce_events.h>
#include <unordered_set>

/** The application's one list of input files. Dropped paths are walked into
    entries, and the entries' properties read one by one, on a background
    thread; every method may be called from any thread.
*/
class FilesModel : public juce::ChangeBroadcaster,
                   public ConversionList,
                   private juce::TimeSliceClient
{
public:
    /** The types and formats of the files are the registry's. */
    explicit FilesModel (const FormatRegistry& registry);
    ~FilesModel() override;

    /** Told, on the thread that removed them, of entries removed by removeEntry
        or clear: the engine drops an output interrupted for one of them.
    */
    std::function<void (const juce::Array<juce::File>& sources)> onSourcesRemoved;

    /** Queues the paths to be walked on the reading thread, which lists the
        files with an accepted extension, and the accepted files inside folders,
        that are not listed yet; then it reads them.
    */
    void addFiles (const juce::StringArray& paths);

    /** Removes one entry; the reading goes on with the same waiting entry. A
        file whose output was interrupted by a cancel is then not resumed: that
        output is removed.
    */
    void removeEntry (int index);

    /** Empties the list and gives up the walk; an interrupted output is removed. */
    void clear();

    /** Replaces the list with entries listed already: those read (or unreadable)
        first, then any still waiting, which the next addFiles has read.
    */
    void setEntries (const std::vector<FileEntry>& entries);

    //==============================================================================
    // The list as the engine converts it; outcomes are recorded on the entries.
    int size() override;
    Source getSource (int index) override;
    bool isReadingFinished() override;
    void markConverted (int index, const juce::File& source) override;
    void markFailed (int index, const juce::File& source, const juce::String& reason) override;
    void clearFailures() override;
    void removeConverted() override;

    //==============================================================================
    /** The registry's name of the entry's type ("WAV", "FLAC", …), "-" for an
        unknown type; empty while the entry waits or when the index is out of range.
    */
    juce::String getFileTypeStringAt (int index);

    /** Such as "44.1kHz"; "-" for an unreadable entry; empty while the entry waits
        or when the index is out of range.
    */
    juce::String getSampleRateStringAt (int index);

    /** A copy of entry index; an empty entry when out of range. */
    FileEntry getEntry (int index);

    /** A copy of the whole list, taken at one moment. */
    std::vector<FileEntry> getEntries();

    bool isEmpty();

    /** The share of listed files whose properties have been read; 1 when empty,
        below 1 while a walk goes on.
    */
    float getReadingProgress();

    /** True when every path added has been walked into entries. */
    bool isWalkFinished();

    /** Whether the reading thread still has the list to walk or read; false
        once it has let go of it.
    */
    bool isReading() { return readThread.getNumClients() > 0; }

    //==============================================================================
    static juce::String getSampleRateString (double sampleRate);
    static juce::String getLengthString (juce::int64 lengthInSamples, double sampleRate);

protected:
    /** Walks the queued paths, then reads the properties of the entries from
        nextToRead on, for a few milliseconds; leaves the thread when nothing is
        left to do.
    */
    int useTimeSlice() override;

    /** Stops the reading thread: a subclass that takes part in its steps stops
        it before it goes itself.
    */
    void stopReading();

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

    /** Erases the entries, and tells onSourcesRemoved of them. */
    void removeWhere (std::function<bool (size_t index, const FileEntry&)> remove, bool stopWalk);

    const FormatRegistry& registry;

    // files, nextToRead and the walk are shared by the message thread, the reading
    // thread and the conversion thread: every access holds lock. Entries below
    // nextToRead have been read (or found unreadable), entries from it on are
    // waiting. The reading thread never holds lock while it looks at the disk.
    juce::CriticalSection lock;
    std::vector<FileEntry> files;
    int nextToRead = 0;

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

    juce::TimeSliceThread readThread { "qenConvert read files" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilesModel)
};
