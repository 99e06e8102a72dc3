/*
 * A buffered stream that creates its own file exclusively and keeps its own position, so
 * getPosition() never asks the system. A failure inside writeToFile sets `failed`, which stops
 * later writes. The destructor then unlinks the file, but only if the path still leads to it.
 */
#include "output/NewFileOutputStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

NewFileOutputStream::NewFileOutputStream (const juce::File& fileToCreate)
    : file (fileToCreate)
{
    do
    {
        handle = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    }
    while (handle < 0 && errno == EINTR);

    // errno still holds the value from the last open, because the loop ends only when open
    // succeeds or fails with something other than EINTR.
    nameTaken = handle < 0 && errno == EEXIST;
}

NewFileOutputStream::~NewFileOutputStream()
{
    if (handle < 0)
        return;

    writeBuffer();

    if (failed)
        removeUnfinishedFile();

    ::close (handle);
}

void NewFileOutputStream::flush()
{
    writeBuffer();
}

juce::int64 NewFileOutputStream::getPosition()
{
    return position;
}

bool NewFileOutputStream::setPosition (juce::int64 newPosition)
{
    if (newPosition == position)
        return true;

    // Buffered bytes belong at the old position, so they are written out before seeking.
    if (! writeBuffer() || ::lseek (handle, (off_t) newPosition, SEEK_SET) != (off_t) newPosition)
        return false;

    position = newPosition;
    return true;
}

bool NewFileOutputStream::write (const void* data, size_t numBytes)
{
    if (handle < 0 || failed)
        return false;

    // For example, with 10000 bytes buffered, an 8000-byte write exceeds 16384, so the buffer is
    // flushed first and then the 8000 bytes are buffered.
    if (bytesInBuffer + numBytes > bufferSize && ! writeBuffer())
        return false;

    // Blocks at least as large as the buffer skip copying. The flush above has already written any
    // earlier bytes, so the order is kept.
    if (numBytes >= bufferSize)
    {
        if (! writeToFile (static_cast<const char*> (data), numBytes))
            return false;
    }
    else
    {
        memcpy (buffer + bytesInBuffer, data, numBytes);
        bytesInBuffer += numBytes;
    }

    position += (juce::int64) numBytes;
    return true;
}

bool NewFileOutputStream::writeBuffer()
{
    if (handle < 0 || failed)
        return false;

    const auto written = writeToFile (buffer, bytesInBuffer);
    // The buffer is emptied even when the write fails, because `failed` blocks any later use of
    // it.
    bytesInBuffer = 0;
    return written;
}

bool NewFileOutputStream::writeToFile (const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = ::write (handle, data, numBytes);

        if (written < 0 && errno == EINTR)
            continue;

        // A zero-byte write is treated as a failure too, so the loop cannot spin forever.
        if (written <= 0)
        {
            failed = true;
            return false;
        }

        data += written;
        numBytes -= (size_t) written;
    }

    return true;
}

void NewFileOutputStream::removeUnfinishedFile()
{
    // Only while the name still leads to the file this stream created: whatever
    // has been put in its place since is left alone.
    struct stat created, named;

    // lstat doesn't follow links, so a symbolic link now in the file's place has its own inode and
    // is not removed.
    if (::fstat (handle, &created) == 0 && ::lstat (file.getFullPathName().toRawUTF8(), &named) == 0
        && created.st_dev == named.st_dev && created.st_ino == named.st_ino)
        ::unlink (file.getFullPathName().toRawUTF8());
}
