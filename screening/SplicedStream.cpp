/*
 * Presents the pieces back to back as one stream whose length is their sum. A read maps the
 * position into the piece holding it and seeks the source there.
 */
#include "screening/SplicedStream.h"

SplicedStream::SplicedStream (juce::InputStream* sourceStream, std::vector<juce::Range<juce::int64>> piecesInOrder)
    : source (sourceStream), pieces (std::move (piecesInOrder))
{
    for (const auto& piece : pieces)
        totalLength += piece.getLength();
}

juce::int64 SplicedStream::getTotalLength() { return totalLength; }
bool SplicedStream::isExhausted() { return position >= totalLength; }
juce::int64 SplicedStream::getPosition() { return position; }

bool SplicedStream::setPosition (juce::int64 newPosition)
{
    // Seeks are clamped into 0..length and always succeed; the source moves only at the next read.
    position = juce::jlimit ((juce::int64) 0, totalLength, newPosition);
    return true;
}

int SplicedStream::read (void* destBuffer, int maxBytesToRead)
{
    auto* bytes = static_cast<char*> (destBuffer);
    int done = 0;
    juce::int64 pieceStart = 0;

    for (const auto& piece : pieces)
    {
        const auto pieceEnd = pieceStart + piece.getLength();

        // A read that reaches a piece's end continues at the next piece's start, since position
        // then equals the next pieceStart.
        if (done < maxBytesToRead && position >= pieceStart && position < pieceEnd)
        {
            const auto wanted = (int) juce::jmin ((juce::int64) (maxBytesToRead - done), pieceEnd - position);
            source->setPosition (piece.getStart() + position - pieceStart);
            const auto got = source->read (bytes + done, wanted);

            if (got <= 0)
                break;

            done += got;
            position += got;

            // A short source read ends the whole read, which returns fewer bytes.
            if (got < wanted)
                break;
        }

        pieceStart = pieceEnd;
    }

    return done;
}
