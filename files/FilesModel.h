#pragma once

#include "conversion/Converter.h"

/** One listed input file and the properties read from it. */
struct FileEntry
{
    juce::File file;
    int type = -1;
    juce::String length;
    unsigned int bitDepth = 0;
    double sampleRate = 0.0;
};

/** The application's one list of input files, whose properties are read one by
    one on a background thread.

    files and nextToRead are shared by the message thread, the reading thread and
    the conversion thread: every access holds lock.
*/
class FilesModel : public juce::ChangeBroadcaster,
                   public juce::TimeSliceClient
{
public:
    FilesModel();
    ~FilesModel() override;

    void addFiles (const juce::StringArray& paths);
    int useTimeSlice() override;

    juce::String getFileTypeStringAt (int index);
    juce::String getSampleRateStringAt (int index);

    /** A copy of entry index, taken under the lock; an empty entry when out of range. */
    FileEntry getEntry (int index);

    /** The number of listed files, taken under the lock. */
    int size();
    bool isEmpty();

    /** The share of listed files whose properties have been read; 1 when empty. */
    float getReadingProgress();

    /** True when every listed file's properties have been read, taken under the lock. */
    bool isReadingFinished();

    //==============================================================================
    juce::CriticalSection lock;
    std::vector<FileEntry> files;
    int nextToRead = 0;

    juce::TimeSliceThread readThread { "qenConvert read files" };
    juce::SharedResourcePointer<Converter> converter;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilesModel)
};
