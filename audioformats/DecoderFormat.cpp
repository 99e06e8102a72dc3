/*
 * Opens readers through one shared decoding helper, which is always handed a file descriptor: a
 * path is opened, bytes are copied into a memory file, and both paths end in openDescriptor. That
 * method keys the file by its stat identity and looks up a length an earlier reader found, so the
 * helper is told the frame count rather than counting it again. A reader that learns the length
 * records it under the lock for later opens.
 */
#include "audioformats/DecoderFormat.h"
#include "decoding_client/DecoderReader.h"
#include "protocol/Request.h"
#include "posix/ErrorText.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

DecoderFormat::DecoderFormat (const juce::File& helperProgram, const juce::StringArray& extensions, Lengths lengthsToFind)
    : juce::AudioFormat ("Decoded file", extensions),
      service (std::make_shared<DecoderService> (helperProgram)),
      lengths (lengthsToFind)
{
}

std::unique_ptr<juce::AudioFormatReader> DecoderFormat::openFile (const juce::File& file, juce::String& refusal) const
{
    // O_CLOEXEC keeps the descriptor from being inherited by programs this process executes.
    const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOCTTY);

    if (descriptor < 0)
    {
        refusal = "Cannot read the file: " + juce::String (Posix::describeError (errno));
        return {};
    }

    return openDescriptor (descriptor, refusal);
}

std::optional<DecoderFormat::FileKey> DecoderFormat::identify (int descriptor)
{
    struct stat info;

    if (::fstat (descriptor, &info) != 0)
        return {};

    // Size and nanosecond modification time are part of the key, so a file rewritten in place gets
    // a new entry instead of a stale length.
    return FileKey { (juce::int64) info.st_dev, (juce::int64) info.st_ino, (juce::int64) info.st_size,
                     (juce::int64) info.st_mtim.tv_sec, (juce::int64) info.st_mtim.tv_nsec };
}

juce::int64 DecoderFormat::findCountedFrames (const std::optional<FileKey>& key) const
{
    const std::lock_guard<std::mutex> lock (lengthsLock);
    const auto found = key.has_value() ? countedLengths.find (*key) : countedLengths.end();
    return found != countedLengths.end() ? found->second : -1;
}

std::unique_ptr<juce::AudioFormatReader> DecoderFormat::openDescriptor (int descriptor, juce::String& refusal) const
{
    const auto key = identify (descriptor);
    const auto counted = findCountedFrames (key);
    // With a remembered length, that count is passed. Without one, atTheEnd asks for the length at
    // the end, while countedFirst passes -1 and leaves the counting to the helper.
    const auto requested = counted < 0 && lengths == Lengths::atTheEnd ? Request::lengthAtEnd : counted;
    auto reader = DecoderReader::open (service, descriptor, requested, refusal);

    // Only a known length is stored; a reader still waiting for its length at the end leaves the
    // cache untouched.
    if (reader != nullptr && key.has_value() && reader->lengthInSamples != LengthKnownAtEnd::unknownLength)
    {
        const std::lock_guard<std::mutex> lock (lengthsLock);
        countedLengths[*key] = reader->lengthInSamples;
    }

    return reader;
}

juce::AudioFormatReader* DecoderFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    juce::MemoryBlock bytes;
    sourceStream->readIntoMemoryBlock (bytes);
    auto reader = openBytes (bytes);

    // The reader keeps the bytes, not the stream: a reader made owns and deletes it now.
    if (reader != nullptr || deleteStreamIfOpeningFails)
        delete sourceStream;

    return reader.release();
}

std::unique_ptr<juce::AudioFormatReader> DecoderFormat::openBytes (const juce::MemoryBlock& bytes) const
{
    const auto descriptor = ::memfd_create ("qen-decoder-source", MFD_CLOEXEC);

    if (descriptor < 0)
        return {};

    if (::write (descriptor, bytes.getData(), bytes.getSize()) != (ssize_t) bytes.getSize())
    {
        ::close (descriptor);
        return {};
    }

    juce::String refusal;
    return openDescriptor (descriptor, refusal);
}
