#include "files/FilesModel.h"

FilesModel::FilesModel() = default;

FilesModel::~FilesModel()
{
    readThread.stopThread (2000);
}

void FilesModel::addFiles (const juce::StringArray&) {}

int FilesModel::useTimeSlice()
{
    return -1;
}

juce::String FilesModel::getFileTypeStringAt (int)   { return {}; }
juce::String FilesModel::getSampleRateStringAt (int) { return {}; }

int FilesModel::size()
{
    const juce::ScopedLock sl (lock);
    return (int) files.size();
}

bool FilesModel::isEmpty()
{
    return size() == 0;
}

float FilesModel::getReadingProgress()
{
    const juce::ScopedLock sl (lock);
    return files.empty() ? 1.0f : (float) nextToRead / (float) files.size();
}

bool FilesModel::isReadingFinished()
{
    const juce::ScopedLock sl (lock);
    return nextToRead == (int) files.size();
}

FileEntry FilesModel::getEntry (int index)
{
    const juce::ScopedLock sl (lock);
    return juce::isPositiveAndBelow (index, files.size()) ? files[(size_t) index] : FileEntry {};
}
