#include "files/FilesModel.h"
#include "screening/InputScreen.h"

#include <set>

namespace
{
    // A rate below 1 Hz, or none at all, gives no meaningful play length.
    bool hasUsableProperties (const juce::AudioFormatReader& reader)
    {
        return std::isfinite (reader.sampleRate) && reader.sampleRate >= 1.0 && reader.lengthInSamples >= 0;
    }
}

FilesModel::FilesModel() = default;

FilesModel::~FilesModel()
{
    // The reading thread uses the engine's format objects: it stops while this
    // model still holds the engine.
    readThread.stopThread (2000);
}

//==============================================================================
void FilesModel::addFiles (const juce::StringArray& paths)
{
    bool wasLeaving = false;

    {
        const juce::ScopedLock sl (lock);

        std::set<juce::String> listed;

        for (const auto& entry : files)
            listed.insert (entry.file.getFullPathName());

        for (const auto& path : paths)
        {
            const juce::File file (path);

            if (converter->allExtensions.contains (file.getFileExtension()) && listed.insert (file.getFullPathName()).second)
            {
                FileEntry entry;
                entry.file = file;
                files.push_back (entry);
            }
        }

        wasLeaving = std::exchange (leavingReadThread, false);
    }

    if (! readThread.isThreadRunning())
        readThread.startThread();

    // A reading step that found nothing left may not have been dropped by the
    // thread yet: adding the model now would be undone by that drop, and the new
    // entries would wait for the next drop. Removing first waits for that step.
    if (wasLeaving)
        readThread.removeTimeSliceClient (this);

    readThread.addTimeSliceClient (this);
    sendChangeMessage();
}

int FilesModel::useTimeSlice()
{
    // JUCE's thread pauses a millisecond after every call of its only client,
    // longer than reading one file takes: one call reads entries back to back
    // for a few milliseconds, still ready to stop between two files.
    const auto end = juce::Time::getMillisecondCounter() + 10;

    while (readNextEntry())
        if (juce::Time::getMillisecondCounter() >= end || readThread.threadShouldExit())
            return 0;

    return -1;
}

bool FilesModel::readNextEntry()
{
    FileEntry entry;

    {
        const juce::ScopedLock sl (lock);

        if (nextToRead >= (int) files.size())
        {
            leavingReadThread = true;
            sendChangeMessage();
            return false;
        }

        entry = files[(size_t) nextToRead];
    }

    readProperties (entry);

    {
        const juce::ScopedLock sl (lock);

        // A removal or "Clear all" while the file was read leaves another entry,
        // or none, at nextToRead; the next step reads that one.
        if (nextToRead < (int) files.size() && files[(size_t) nextToRead].file == entry.file)
            files[(size_t) nextToRead++] = entry;
    }

    sendChangeMessage();
    return true;
}

void FilesModel::readProperties (FileEntry& entry)
{
    entry.type = converter->getTypeForExtension (entry.file.getFileExtension());
    entry.state = FileEntry::unreadable;
    entry.length = "-";

    const auto reader = InputScreen::openReader (*converter, entry.file, entry.type);

    if (reader == nullptr || ! hasUsableProperties (*reader))
        return;

    entry.state = FileEntry::read;
    entry.sampleRate = reader->sampleRate;
    entry.bitDepth = reader->bitsPerSample;
    entry.lengthInSamples = reader->lengthInSamples;
    entry.length = getLengthString (reader->lengthInSamples, reader->sampleRate);
}

//==============================================================================
void FilesModel::removeEntry (int index)
{
    juce::Array<juce::File> removed;

    {
        const juce::ScopedLock sl (lock);
        removed = eraseEntries ([index] (size_t i, const FileEntry&) { return (int) i == index; });
    }

    converter->sourcesRemoved (removed);
    sendChangeMessage();
}

void FilesModel::clear()
{
    juce::Array<juce::File> removed;

    {
        const juce::ScopedLock sl (lock);
        removed = eraseEntries ([] (size_t, const FileEntry&) { return true; });
    }

    converter->sourcesRemoved (removed);
    sendChangeMessage();
}

juce::Array<juce::File> FilesModel::eraseEntries (std::function<bool (size_t index, const FileEntry&)> remove)
{
    juce::Array<juce::File> removed;
    size_t kept = 0;
    const auto firstWaiting = (size_t) nextToRead;

    for (size_t i = 0; i < files.size(); ++i)
    {
        if (remove (i, files[i]))
        {
            removed.add (files[i].file);

            if (i < firstWaiting)
                --nextToRead;

            continue;
        }

        if (kept != i)
            files[kept] = std::move (files[i]);

        ++kept;
    }

    files.resize (kept);
    return removed;
}

//==============================================================================
FileEntry* FilesModel::findEntry (int index, const juce::File& source)
{
    if (juce::isPositiveAndBelow (index, files.size()) && files[(size_t) index].file == source)
        return &files[(size_t) index];

    const auto found = std::find_if (files.begin(), files.end(), [&] (const FileEntry& entry) { return entry.file == source; });
    return found != files.end() ? &*found : nullptr;
}

void FilesModel::markConverted (int index, const juce::File& source)
{
    {
        const juce::ScopedLock sl (lock);

        if (auto* entry = findEntry (index, source))
        {
            entry->converted = true;
            entry->failure.clear();
        }
    }

    sendChangeMessage();
}

void FilesModel::markFailed (int index, const juce::File& source, const juce::String& reason)
{
    {
        const juce::ScopedLock sl (lock);

        if (auto* entry = findEntry (index, source))
            entry->failure = reason;
    }

    sendChangeMessage();
}

void FilesModel::clearFailures()
{
    {
        const juce::ScopedLock sl (lock);

        for (auto& entry : files)
            entry.failure.clear();
    }

    sendChangeMessage();
}

void FilesModel::removeConverted()
{
    {
        const juce::ScopedLock sl (lock);
        eraseEntries ([] (size_t, const FileEntry& entry) { return entry.converted; });
    }

    sendChangeMessage();
}

void FilesModel::setReadEntries (const std::vector<FileEntry>& entries)
{
    {
        const juce::ScopedLock sl (lock);
        files = entries;
        nextToRead = (int) files.size();
    }

    sendChangeMessage();
}

//==============================================================================
juce::String FilesModel::getFileTypeStringAt (int index)
{
    const auto entry = getEntry (index);
    return entry.state == FileEntry::waiting ? juce::String() : getTypeString (entry.type);
}

juce::String FilesModel::getSampleRateStringAt (int index)
{
    const auto entry = getEntry (index);

    switch (entry.state)
    {
        case FileEntry::read:       return getSampleRateString (entry.sampleRate);
        case FileEntry::unreadable: return "-";
        case FileEntry::waiting:    break;
    }

    return {};
}

FileEntry FilesModel::getEntry (int index)
{
    const juce::ScopedLock sl (lock);
    return juce::isPositiveAndBelow (index, files.size()) ? files[(size_t) index] : FileEntry {};
}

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

//==============================================================================
juce::String FilesModel::getTypeString (int type)
{
    const char* const texts[] = { "WAV", "AIFF", "FLAC", "MP3", "OGG" };
    return juce::isPositiveAndBelow (type, std::size (texts)) ? texts[type] : "-";
}

juce::String FilesModel::getSampleRateString (double sampleRate)
{
    auto text = juce::String (sampleRate / 1000.0, 1);

    if (text.endsWith (".0"))
        text = text.dropLastCharacters (2);

    return text + "kHz";
}

juce::String FilesModel::getLengthString (juce::int64 lengthInSamples, double sampleRate)
{
    auto seconds = (double) lengthInSamples / sampleRate;
    juce::String text;

    if (seconds > 60.0)
    {
        // 64 bits: the minutes of a long file's header can exceed an int.
        const auto minutes = (juce::int64) (seconds / 60.0);
        text << minutes << "m";
        seconds -= (double) (minutes * 60);
    }

    return text + juce::String (seconds, 1) + "s";
}
