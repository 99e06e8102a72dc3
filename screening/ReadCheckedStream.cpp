#include "screening/ReadCheckedStream.h"

ReadCheckedStream::ReadCheckedStream (juce::InputStream* sourceStream)
    : source (sourceStream)
{
}

juce::int64 ReadCheckedStream::getTotalLength() { return length; }
bool ReadCheckedStream::isExhausted() { return source->getPosition() >= length; }
juce::int64 ReadCheckedStream::getPosition() { return source->getPosition(); }
bool ReadCheckedStream::setPosition (juce::int64 position) { return source->setPosition (position); }
juce::String ReadCheckedStream::getReadFailure() const { return failure; }

int ReadCheckedStream::read (void* destBuffer, int maxBytesToRead)
{
    const auto start = source->getPosition();
    const auto bytesRead = source->read (destBuffer, maxBytesToRead);

    // Only the first reason counts: what follows a failure is its consequence.
    if (bytesRead < maxBytesToRead && start + bytesRead < length && failure.isEmpty())
        failure = describeShortRead();

    return bytesRead;
}

juce::String ReadCheckedStream::describeShortRead() const
{
    // A file stream keeps the system's words for a read that failed ("Input/output error").
    if (const auto* file = dynamic_cast<const juce::FileInputStream*> (source.get()); file != nullptr && file->getStatus().failed())
    {
        const auto words = file->getStatus().getErrorMessage();
        return words.substring (0, 1).toLowerCase() + words.substring (1);
    }

    return ReportsReadFailure::fileChanged;
}
