#pragma once

#include "conversion/Converter.h"
#include "screening/InputType.h"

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
        keeps pointing at the same waiting entry.
    */
    void removeEntry (int index);

    /** Empties the list and sets nextToRead to 0. */
    void clear();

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
    /** Reads the entry at nextToRead; false when none is waiting. */
    bool readNextEntry();
    void readProperties (FileEntry& entry);

    // True from the moment the reading step finds nothing left, until addFiles
    // registers the model again; guarded by lock.
    bool leavingReadThread = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilesModel)
};
