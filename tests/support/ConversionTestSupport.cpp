/*
 * Linux test support: frame counts decoded through ffmpeg, the test process's children read from
 * /proc, a folder made read-only, and a Batch that drives a converter. Batch ties a registry, a
 * file list and a converter together, forwards the list's removals to the converter and cancels
 * any running batch when destroyed. ReadOnlyFolder first tries a read-only tmpfs mount over the
 * folder, falls back to the immutable attribute, and its destructor undoes whichever took hold.
 */
#include "support/ConversionTestSupport.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace qentest
{

    juce::int64 decodedFrames (const juce::File& file)
    {
        // Decoding to 16-bit stereo makes each frame 4 bytes: 176400 bytes give 44100 frames.
        const auto bytes = runCommand ("ffmpeg -v error -i " + quoted (file.getFullPathName()) + " -f s16le -ac 2 - | wc -c");
        return bytes.output.trim().getLargeIntValue() / 4;
    }

    std::vector<ChildProcessInfo> getChildProcesses()
    {
        std::vector<ChildProcessInfo> children;

        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
        {
            // "pid (name) state ppid ...": the name may hold spaces, so read on from its last parenthesis.
            const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
            // The space after the parenthesis yields an empty first token, so the state is token 1
            // and the parent pid token 2.
            const auto afterName = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");

            if (afterName.size() > 2 && afterName[2].getIntValue() == (int) getpid())
                children.push_back ({ stat.getIntValue(), stat.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false) });
        }

        return children;
    }

    juce::String describe (const std::vector<ChildProcessInfo>& children)
    {
        juce::StringArray names;

        for (const auto& child : children)
            names.add (child.name + " " + juce::String (child.pid));

        return names.joinIntoString (", ");
    }

    //==============================================================================
    namespace
    {
        bool setImmutable (const juce::File& folder, bool immutable)
        {
            // O_DIRECTORY makes the open fail on anything but a directory, and the function then
            // returns false.
            const auto handle = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

            if (handle < 0)
                return false;

            int flags = 0;
            // The flags are read first so that only the immutable bit changes; a failed read skips
            // the write.
            auto done = ::ioctl (handle, FS_IOC_GETFLAGS, &flags) == 0;
            flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = done && ::ioctl (handle, FS_IOC_SETFLAGS, &flags) == 0;
            ::close (handle);
            return done;
        }
    }

    ReadOnlyFolder::ReadOnlyFolder (const juce::File& folderToProtect)
        : folder (folderToProtect)
    {
        // An empty read-only tmpfs mounted over the folder hides its contents and refuses writes;
        // mounting needs privilege, hence the fallback.
        mounted = ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_RDONLY, "size=64k") == 0;

        if (! mounted)
            immutable = setImmutable (folder, true);
    }

    ReadOnlyFolder::~ReadOnlyFolder()
    {
        if (mounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);

        if (immutable)
            setImmutable (folder, false);
    }

    std::vector<std::pair<juce::File, juce::String>> listedFailures (FilesModel& model)
    {
        std::vector<std::pair<juce::File, juce::String>> failures;

        for (const auto& entry : model.getEntries())
            failures.emplace_back (entry.file, entry.failure);

        return failures;
    }

    //==============================================================================
    Batch::Batch (Converter::Pacing pacing, Helper helper)
        : registry (helper), converter (registry, pacing)
    {
        // Forwarding removals lets the converter drop sources taken off the list.
        model.onSourcesRemoved = [this] (const juce::Array<juce::File>& sources) { converter.sourcesRemoved (sources); };
    }

    Batch::~Batch()
    {
        // Cancelling first stops any conversion while the model and registry it uses still exist.
        cancel();
    }

    void Batch::list (const juce::Array<juce::File>& files)
    {
        auto entries = model.getEntries();

        for (const auto& file : files)
        {
            const auto type = registry.getTypeOf (file);
            // Entries are opened directly rather than through the reading thread; a null reader
            // lists the file as unreadable with "-".
            const auto reader = registry.openReader (file, type);
            entries.push_back (reader != nullptr ? listedEntry (file, type, {}, reader->bitsPerSample, reader->sampleRate)
                                                 : listedEntry (file, type, "-", 0, 0.0, FileEntry::unreadable));
        }

        // The new entries are appended after those already listed, replacing the whole list at
        // once.
        model.setEntries (entries);
    }

    void Batch::prepare (const juce::File& destination, int choice)
    {
        converter.setUpBatch (model, destination, choice);
    }

    void Batch::start (const juce::File& destination, int choice)
    {
        converter.startBatch (model, destination, choice);
    }

    void Batch::cancel()
    {
        converter.cancelBatch();
    }

    bool Batch::waitUntilFinished (int timeoutMilliseconds)
    {
        // Messages are pumped while waiting; false means the timeout passed with the converter
        // still busy.
        return pumpUntil ([this] { return ! converter.isConverting(); }, timeoutMilliseconds);
    }

} // namespace qentest
