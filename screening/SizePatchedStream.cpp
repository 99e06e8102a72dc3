/*
 * Passes every call to the source stream. After a read, any returned bytes that fall inside a
 * patch are overwritten with the patch's own bytes.
 */
#include "screening/SizePatchedStream.h"

SizePatchedStream::SizePatchedStream (juce::InputStream* sourceStream, std::vector<Patch> sizePatches)
    : source (sourceStream), patches (std::move (sizePatches))
{
}

juce::int64 SizePatchedStream::getTotalLength() { return source->getTotalLength(); }
bool SizePatchedStream::isExhausted() { return source->isExhausted(); }
juce::int64 SizePatchedStream::getPosition() { return source->getPosition(); }
bool SizePatchedStream::setPosition (juce::int64 position) { return source->setPosition (position); }

int SizePatchedStream::read (void* destBuffer, int maxBytesToRead)
{
    const auto start = source->getPosition();
    const auto bytesRead = source->read (destBuffer, maxBytesToRead);
    auto* bytes = static_cast<juce::uint8*> (destBuffer);

    // A read that starts or ends inside a patch gets only the overlapping part; e.g. with a patch
    // at 4 read from position 6, the patch's bytes from index 2 land at the buffer's start.
    for (const auto& patch : patches)
        for (int i = 0; i < patch.length; ++i)
            if (juce::isPositiveAndBelow (patch.position + i - start, (juce::int64) bytesRead))
                bytes[patch.position + i - start] = patch.bytes[i];

    return bytesRead;
}
