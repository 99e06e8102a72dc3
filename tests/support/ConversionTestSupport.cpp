#include "support/ConversionTestSupport.h"

#include "screening/InputScreen.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace qentest
{

juce::File makeSource (const juce::File& file, juce::int64 frames, int rate, int channels, int bits,
                       const juce::String& extraArguments)
{
    // A different tone on every channel, near full scale, so that channel order
    // and samples above half scale are both exercised.
    juce::String synth = frames > 0 ? " synth " + juce::String (frames) + "s" : " trim 0 0";

    for (int channel = 0; channel < channels && frames > 0; ++channel)
        synth << " sine " << 220 + 110 * channel;

    const auto extension = file.getFileExtension();
    const auto encoded = extension == ".mp3" || extension == ".ogg";
    const auto pcm = encoded ? file.withFileExtension (".source.wav") : file;

    const auto format = "-r " + juce::String (rate) + " -c " + juce::String (channels);
    const auto made = runCommand ("sox " + format + " -n " + format
                                  + " -b " + juce::String (bits) + " " + extraArguments + " " + quoted (pcm.getFullPathName())
                                  + synth + " gain -0.2");
    EXPECT_EQ (made.exitCode, 0) << file.getFileName();

    if (encoded)
    {
        const auto encoder = extension == ".mp3" ? "lame --quiet " : "oggenc -Q -o ";
        const auto arguments = extension == ".mp3" ? quoted (pcm.getFullPathName()) + " " + quoted (file.getFullPathName())
                                                   : quoted (file.getFullPathName()) + " " + quoted (pcm.getFullPathName());
        EXPECT_EQ (runCommand (encoder + arguments).exitCode, 0) << file.getFileName();
        pcm.deleteFile();
    }

    return file;
}

AudioInfo probe (const juce::File& file)
{
    return probe (juce::Array<juce::File> { file }).front();
}

std::vector<AudioInfo> probe (const juce::Array<juce::File>& files)
{
    juce::String paths;

    for (const auto& file : files)
        paths << " " << quoted (file.getFullPathName());

    // One soxi per property, each listing every file: soxi's start-up dominates.
    juce::StringArray properties[5];
    const char* options[] = { "-t", "-c", "-r", "-b", "-s" };

    for (int i = 0; i < 5; ++i)
        properties[i] = juce::StringArray::fromLines (runCommand (juce::String ("soxi ") + options[i] + paths).output.trim());

    const auto complete = std::all_of (std::begin (properties), std::end (properties),
                                       [&] (auto& lines) { return lines.size() == files.size(); });

    // soxi leaves out the files it cannot read: then ask about each on its own.
    if (! complete && files.size() > 1)
    {
        std::vector<AudioInfo> infos;

        for (const auto& file : files)
            infos.push_back (probe (file));

        return infos;
    }

    std::vector<AudioInfo> infos ((size_t) files.size());

    for (int i = 0; i < files.size() && complete; ++i)
        infos[(size_t) i] = { properties[0][i], properties[1][i].getIntValue(), properties[2][i].getDoubleValue(),
                              properties[3][i].getIntValue(), properties[4][i].getLargeIntValue() };

    return infos;
}

std::vector<int> decodeStereo (const juce::File& file, int numChannels)
{
    const TemporaryFolder folder;
    const auto raw = folder.getChildFile ("decoded.raw");
    const auto remix = numChannels == 1 ? "1 1" : "1 2";

    if (runCommand ("sox -D " + quoted (file.getFullPathName()) + " -t s32 " + quoted (raw.getFullPathName())
                    + " remix " + remix).exitCode != 0)
        return {};

    juce::MemoryBlock data;
    raw.loadFileAsData (data);

    std::vector<int> samples (data.getSize() / sizeof (int));
    memcpy (samples.data(), data.getData(), samples.size() * sizeof (int));
    return samples;
}

juce::int64 decodedFrames (const juce::File& file)
{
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

std::map<juce::String, juce::String> hashFolder (const juce::File& folder)
{
    std::map<juce::String, juce::String> hashes;
    const auto lines = juce::StringArray::fromLines (runCommand ("cd " + quoted (folder.getFullPathName())
                                                                 + " && find . -type f -exec sha256sum {} +").output.trim());

    for (const auto& line : lines)
        if (line.isNotEmpty())
            hashes[line.fromFirstOccurrenceOf ("  ", false, false)] = line.upToFirstOccurrenceOf ("  ", false, false);

    return hashes;
}

//==============================================================================
namespace
{
    bool setImmutable (const juce::File& folder, bool immutable)
    {
        const auto handle = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (handle < 0)
            return false;

        int flags = 0;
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
    const juce::ScopedLock sl (model.lock);
    std::vector<std::pair<juce::File, juce::String>> failures;

    for (const auto& entry : model.files)
        failures.emplace_back (entry.file, entry.failure);

    return failures;
}

//==============================================================================
Batch::Batch()
    : converter (model->converter.get())
{
}

Batch::~Batch()
{
    cancel();
}

void Batch::list (const juce::Array<juce::File>& files)
{
    std::vector<FileEntry> entries;

    for (const auto& file : files)
    {
        FileEntry entry;
        entry.file = file;
        entry.type = converter.getTypeForExtension (file.getFileExtension());

        if (auto reader = InputScreen::openReader (converter, file, entry.type))
        {
            entry.bitDepth = reader->bitsPerSample;
            entry.sampleRate = reader->sampleRate;
        }

        entries.push_back (entry);
    }

    const juce::ScopedLock sl (model->lock);
    model->files.insert (model->files.end(), entries.begin(), entries.end());
    model->nextToRead = (int) model->files.size();
}

void Batch::prepare (const juce::File& destination, int choice)
{
    converter.setUpBatch (model.get(), destination, choice);
}

void Batch::start (const juce::File& destination, int choice)
{
    converter.startBatch (model.get(), destination, choice);
}

void Batch::cancel()
{
    converter.cancelBatch();
}

bool Batch::waitUntilFinished (int timeoutMilliseconds)
{
    return pumpUntil ([this] { return ! converter.converting; }, timeoutMilliseconds);
}

} // namespace qentest
