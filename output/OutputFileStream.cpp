#include "output/OutputFileStream.h"
#include "posix/RetryOnInterrupt.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

OutputFileStream::OutputFileStream (OutputFile& fileToWrite)
    : output (fileToWrite)
{
}

OutputFileStream::~OutputFileStream()
{
    writeBuffer();
}

void OutputFileStream::flush()
{
    writeBuffer();
}

juce::int64 OutputFileStream::getPosition()
{
    return position;
}

bool OutputFileStream::setPosition (juce::int64 newPosition)
{
    if (newPosition == position)
        return true;

    if (! writeBuffer() || ::lseek (output.getDescriptor(), (off_t) newPosition, SEEK_SET) != (off_t) newPosition)
        return false;

    position = newPosition;
    return true;
}

bool OutputFileStream::write (const void* data, size_t numBytes)
{
    if (! canWrite())
        return false;

    if (bytesInBuffer + numBytes > bufferSize && ! writeBuffer())
        return false;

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

bool OutputFileStream::writeBuffer()
{
    if (! canWrite())
        return false;

    const auto written = writeToFile (buffer, bytesInBuffer);
    bytesInBuffer = 0;
    return written;
}

bool OutputFileStream::writeToFile (const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = Posix::retryOnInterrupt ([&] { return ::write (output.getDescriptor(), data, numBytes); });

        if (written <= 0)
        {
            // A write that takes nothing without an error is a full disk as well.
            output.fail (OutputFile::describeError (written < 0 ? errno : ENOSPC, output.getFolder()));
            return false;
        }

        data += written;
        numBytes -= (size_t) written;
        unsentBytes += (size_t) written;
    }

    if (unsentBytes >= writebackBytes)
        startWriteback();

    return true;
}

void OutputFileStream::startWriteback()
{
    // Asks the system to start writing what it holds, without waiting for it:
    // the disk works while the encoder does, and the sync at the commit finds
    // little left to do. Only a hint: a system that refuses it loses nothing.
    ::sync_file_range (output.getDescriptor(), 0, 0, SYNC_FILE_RANGE_WRITE);
    unsentBytes = 0;
}
