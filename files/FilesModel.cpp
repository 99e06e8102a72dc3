#include "files/FilesModel.h"
#include "formats/FormatRegistry.h"
#include "decoding_client/DecoderReader.h"
#include "readers/CarriesTags.h"

#include <optional>

namespace
{
    // A rate below 1 Hz, or none at all, gives no meaningful play length.
    bool hasUsableProperties (const juce::AudioFormatReader& reader)
    {
        return std::isfinite (reader.sampleRate) && reader.sampleRate >= 1.0 && reader.lengthInSamples >= 0;
    }

    FileEntry::TagSummary summarise (const TagSet& tags)
    {
        using Field = TagSet::Field;
        return { tags.getFirst (Field::title), tags.getFirst (Field::artist), tags.getFirst (Field::album),
                 tags.getPicture().has_value(), tags.isUnreadable() };
    }
}

FilesModel::FilesModel (const FormatRegistry& registryToUse) : registry (registryToUse) {}

FilesModel::~FilesModel()
{
    // The reading thread uses the registry's format objects and this model's
    // members: it stops before they go.
    stopReading();
}

void FilesModel::stopReading()
{
    readThread.stopThread (2000);
}

//==============================================================================
void FilesModel::addFiles (const juce::StringArray& paths)
{
    bool wasLeaving = false;

    {
        const juce::ScopedLock sl (lock);

        // Taken afresh from the list, whoever wrote it last.
        pathsListed.clear();
        filesListed.clear();

        for (const auto& entry : files)
        {
            pathsListed.insert (entry.file.getFullPathName());

            if (entry.identity.isKnown())
                filesListed.insert (entry.identity);
        }

        folderWalk.add (paths);
        wasLeaving = std::exchange (leavingReadThread, false);
    }

    if (! readThread.isThreadRunning())
        readThread.startThread();

    // A step that found nothing left may not have been dropped by the thread
    // yet: adding the model now would be undone by that drop, and the new paths
    // would wait for the next drop. Removing first waits for that step.
    if (wasLeaving)
        readThread.removeTimeSliceClient (this);

    readThread.addTimeSliceClient (this);
    sendChangeMessage();
}

int FilesModel::useTimeSlice()
{
    // JUCE's thread pauses a millisecond after every call of its only client,
    // longer than reading one file takes: one call works back to back for a
    // tenth of a second, so that the pauses cost about 1% of the reading, still
    // ready to stop between two steps.
    const auto end = juce::Time::getMillisecondCounter() + 100;

    while (workOnNext())
        if (juce::Time::getMillisecondCounter() >= end || readThread.threadShouldExit())
            return 0;

    return -1;
}

bool FilesModel::workOnNext()
{
    std::optional<FolderWalk::Work> work;
    FileEntry entry;

    {
        const juce::ScopedLock sl (lock);

        if (! folderWalk.isDone())
        {
            work = folderWalk.next();
        }
        else if (nextToRead < (int) files.size())
        {
            entry = files[(size_t) nextToRead];
        }
        else
        {
            leavingReadThread = true;
            sendChangeMessage();
            return false;
        }
    }

    // The walk comes first, so that the table fills before the reading starts.
    if (work.has_value())
        walk (*work);
    else
        read (entry);

    sendProgressMessage();
    return true;
}

void FilesModel::sendProgressMessage()
{
    // A short file is read in a fraction of the time a change message costs the
    // two threads; the table still fills visibly at this rate. The message after
    // the last step is sent when the next step finds nothing left.
    constexpr double intervalMs = 40.0;
    const auto now = juce::Time::getMillisecondCounterHiRes();

    if (now - lastProgressMessage >= intervalMs)
    {
        lastProgressMessage = now;
        sendChangeMessage();
    }
}

void FilesModel::walk (const FolderWalk::Work& work)
{
    const auto step = FolderWalk::look (registry, work);
    const juce::ScopedLock sl (lock);

    // After "Clear all" the walk is given up.
    if (folderWalk.finish (work, step))
        for (const auto& found : step.files)
            append (found);
}

void FilesModel::append (const FolderWalk::Found& found)
{
    if (found.identity.isKnown() && filesListed.count (found.identity) > 0)
        return;

    if (! pathsListed.insert (found.file.getFullPathName()).second)
        return;

    if (found.identity.isKnown())
        filesListed.insert (found.identity);

    FileEntry entry;
    entry.file = found.file;
    entry.folder = found.folder;
    entry.identity = found.identity;
    files.push_back (entry);
}

void FilesModel::read (FileEntry entry)
{
    readProperties (entry);

    const juce::ScopedLock sl (lock);

    // A removal or "Clear all" while the file was read leaves another entry,
    // or none, at nextToRead; the next step reads that one.
    if (nextToRead < (int) files.size() && files[(size_t) nextToRead].file == entry.file)
        files[(size_t) nextToRead++] = entry;
}

void FilesModel::readProperties (FileEntry& entry)
{
    entry.type = registry.getTypeOf (entry.file);
    entry.state = FileEntry::unreadable;
    entry.length = "-";

    const auto reader = registry.openReader (entry.file, entry.type, &entry.refusal, FormatRegistry::Purpose::listing);

    if (reader == nullptr || ! hasUsableProperties (*reader))
        return;

    entry.refusal.clear();
    entry.coding = reader->metadataValues[DecoderReader::codingKey];
    entry.state = FileEntry::read;
    entry.sampleRate = reader->sampleRate;
    entry.bitDepth = reader->bitsPerSample;
    entry.lengthInSamples = reader->lengthInSamples;
    entry.length = getLengthString (reader->lengthInSamples, reader->sampleRate);
    entry.tags = summarise (CarriesTags::of (*reader));
}

//==============================================================================
void FilesModel::removeEntry (int index)
{
    removeWhere ([index] (size_t i, const FileEntry&) { return (int) i == index; }, false);
}

void FilesModel::clear()
{
    removeWhere ([] (size_t, const FileEntry&) { return true; }, true);
}

void FilesModel::removeWhere (std::function<bool (size_t index, const FileEntry&)> remove, bool stopWalk)
{
    juce::Array<juce::File> removed;

    {
        const juce::ScopedLock sl (lock);
        removed = eraseEntries (remove);

        if (stopWalk)
            folderWalk.clear();
    }

    if (onSourcesRemoved != nullptr)
        onSourcesRemoved (removed);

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
            pathsListed.erase (files[i].file.getFullPathName());
            filesListed.erase (files[i].identity);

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

void FilesModel::setEntries (const std::vector<FileEntry>& entries)
{
    {
        const juce::ScopedLock sl (lock);
        files = entries;
        const auto firstWaiting = std::find_if (files.begin(), files.end(), [] (auto& e) { return e.state == FileEntry::waiting; });
        nextToRead = (int) std::distance (files.begin(), firstWaiting);
    }

    sendChangeMessage();
}

//==============================================================================
juce::String FilesModel::getFileTypeStringAt (int index)
{
    const auto entry = getEntry (index);
    return entry.state == FileEntry::waiting ? juce::String() : registry.getTypeName (entry.type, entry.file);
}

juce::String FilesModel::getSampleRateStringAt (int index)
{
    const auto entry = getEntry (index);

    switch (entry.state)
    {
        case FileEntry::read: return getSampleRateString (entry.sampleRate);
        case FileEntry::unreadable: return "-";
        case FileEntry::waiting: break;
    }

    return {};
}

FileEntry FilesModel::getEntry (int index)
{
    const juce::ScopedLock sl (lock);
    return juce::isPositiveAndBelow (index, files.size()) ? files[(size_t) index] : FileEntry {};
}

std::vector<FileEntry> FilesModel::getEntries()
{
    const juce::ScopedLock sl (lock);
    return files;
}

ConversionList::Source FilesModel::getSource (int index)
{
    const auto entry = getEntry (index);
    return { entry.file, entry.type, entry.folder };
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

    // While the walk goes on, more may come: the share stays below 1.
    const auto total = files.size() + (folderWalk.isDone() ? 0 : 1);
    return total == 0 ? 1.0f : (float) nextToRead / (float) total;
}

bool FilesModel::isWalkFinished()
{
    const juce::ScopedLock sl (lock);
    return folderWalk.isDone();
}

bool FilesModel::isReadingFinished()
{
    const juce::ScopedLock sl (lock);
    return folderWalk.isDone() && nextToRead == (int) files.size();
}

//==============================================================================
juce::String FilesModel::getSampleRateString (double sampleRate)
{
    auto text = juce::String (sampleRate / 1000.0, 1);

    if (text.endsWith (".0"))
        text = text.dropLastCharacters (2);

    return text + "kHz";
}

juce::String FilesModel::getLengthString (juce::int64 lengthInSamples, double sampleRate)
{
    // Rounded to tenths before the minutes are split off, so that 119.97 s reads
    // "2m0.0s" and never "1m60.0s". In doubles: the minutes of a long file's
    // header can exceed an int.
    const auto tenths = std::round ((double) lengthInSamples / sampleRate * 10.0);
    const auto minutes = tenths > 600.0 ? std::floor (tenths / 600.0) : 0.0;
    const auto rest = (int) (tenths - minutes * 600.0);

    juce::String text;

    if (minutes > 0.0)
        text << (juce::int64) minutes << "m";

    return text + juce::String (rest / 10) + "." + juce::String (rest % 10) + "s";
}
