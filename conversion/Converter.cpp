#include "conversion/Converter.h"
#include "output/ExactBlockWriter.h"
#include "screening/InputScreen.h"
#include "readers/CarriesTags.h"
#include "readers/DecodesTo16Bits.h"
#include "readers/LengthKnownAtEnd.h"
#include "readers/ReportsReadFailure.h"

namespace
{
    // How often a batch looks again whether the list has been read.
    constexpr int pollWhileReading = 20;

    /** A time in the source as "1:42", or "1:02:03" from an hour on. */
    juce::String formatTime (juce::int64 frames, double sampleRate)
    {
        const auto seconds = sampleRate > 0.0 ? (juce::int64) ((double) frames / sampleRate) : 0;
        const auto minutes = juce::String (seconds / 60 % 60).paddedLeft ('0', seconds >= 3600 ? 2 : 1);
        const auto clock = minutes + ":" + juce::String (seconds % 60).paddedLeft ('0', 2);
        return seconds >= 3600 ? juce::String (seconds / 3600) + ":" + clock : clock;
    }
}

Converter::Converter (const FormatRegistry& registryToUse, Pacing pacingToUse)
    : registry (registryToUse), pacing (pacingToUse)
{
}

Converter::~Converter()
{
    // The program is ending: an output not yet complete is removed, never finished short.
    stopWork();
    abandonOutput();
}

//==============================================================================
void Converter::setUpBatch (ConversionList& listToConvert, const juce::File& destination, int choice, Tags tags)
{
    jassert (! converting);

    list = &listToConvert;
    destinationFolder = destination;
    outputChoice = choice;
    batchTags = tags;
    fileIndex = -1;
    outputs.startBatch();
    list->clearFailures();
    converting = true;
}

TagSet Converter::tagsToCarry (const juce::AudioFormatReader& sourceReader, Tags tags)
{
    return tags == Tags::carried ? CarriesTags::of (sourceReader) : TagSet();
}

void Converter::startBatch (ConversionList& listToConvert, const juce::File& destination, int choice, Tags tags)
{
    // The last slice of the previous batch may not have been dropped by the
    // thread yet: adding the engine now would be undone by that drop, and the
    // batch would never run. Removing first waits for that slice.
    if (leavingThread.exchange (false))
        convertThread.removeTimeSliceClient (this);

    setUpBatch (listToConvert, destination, choice, tags);

    if (! convertThread.isThreadRunning())
        convertThread.startThread();

    convertThread.addTimeSliceClient (this);
}

void Converter::cancelBatch()
{
    stopWork();

    if (list != nullptr)
        list->removeConverted();
}

void Converter::stopWork()
{
    // Removing the client waits for the block in progress to finish.
    convertThread.removeAllClients();

    if (convertThread.isThreadRunning())
        convertThread.stopThread (5000);

    leavingThread = false;
    converting = false;
}

void Converter::sourcesRemoved (const juce::Array<juce::File>& sources)
{
    if (! converting && output != nullptr && sources.contains (outputSource))
        abandonOutput();
}

float Converter::getFileProgress() const noexcept
{
    // The length is set after the position is reset: read in that order.
    const auto length = lengthInSamples.load (std::memory_order_relaxed);
    const auto written = getProgressOf (position.load (std::memory_order_relaxed), length);

    if (! readingBack)
        return written;

    if (checking)
        return writingShare + (1.0f - writingShare) * shareChecked.load (std::memory_order_relaxed);

    // Before the first file, and once a file has been read back, the whole ring.
    return written < 1.0f ? writingShare * written : 1.0f;
}

float Converter::getProgressOf (juce::int64 done, juce::int64 length) noexcept
{
    // An empty file counts as done, so the ring never divides by zero.
    if (length <= 0)
        return 1.0f;

    return (float) done / (float) length;
}

int Converter::getNumFiles() const
{
    return list != nullptr ? list->size() : 0;
}

//==============================================================================
int Converter::useTimeSlice()
{
    return runSlice();
}

int Converter::runSlice()
{
    if (readBack != nullptr)
        return checkBlock();

    if (position < lengthInSamples)
        return convertBlock();

    if (! list->isReadingFinished())
        return pollWhileReading;

    // An interrupted output completed just now: its entry leaves the list
    // before the list is converted from its start.
    if (fileIndex < 0)
        list->removeConverted();

    if (++fileIndex < list->size())
        return openNextFile();

    return endBatch();
}

int Converter::convertBlock()
{
    auto numFrames = (int) juce::jmin (lengthInSamples - position, (juce::int64) blockFrames);

    // A source that cannot deliver the block fails its output, which would not
    // hold the source's audio; so does an output that cannot take the block (its
    // disk is full, say). Either is removed, and the batch goes on with the next
    // file, which may read, or for which the space may suffice.
    auto* const* samples = reinterpret_cast<int* const*> (buffer.getArrayOfWritePointers());
    const auto numChannels = buffer.getNumChannels();

    // Integer samples go from the reader to the writer as they are; floats are
    // turned into integers by the scale the readers make them with.
    const auto isRead = movesIntegers ? reader->read (samples, numChannels, position, numFrames, true)
                                      : reader->read (&buffer, 0, numFrames, position, true, true);

    if (! isRead)
        output->fail (describeReadFailure());

    // A sound whose length comes at its end ends within the block just read.
    if (const auto ended = LengthKnownAtEnd::of (*reader); isRead && ended >= 0 && ended < position + numFrames)
    {
        numFrames = (int) (ended - position);
        lengthInSamples = ended;
    }

    const auto isWritten = isRead
                        && (movesIntegers ? ExactBlockWriter::writeIntegers (*writer, samples, numChannels, numFrames)
                                          : ExactBlockWriter::write (*writer, buffer, numFrames));

    if (! isWritten)
    {
        position = lengthInSamples.load();
        finishOutput (false);
        return pacing.afterBlock;
    }

    // The block now holds, as integers, what the writer was given.
    if (writtenDigest != nullptr)
        writtenDigest->add (samples, numChannels, numFrames);

    position += numFrames;

    if (position == lengthInSamples)
        finishOutput (true);

    return pacing.afterBlock;
}

int Converter::openNextFile()
{
    position = 0;
    lengthInSamples = 0;

    const auto entry = list->getSource (fileIndex);
    juce::String refusal;
    reader = registry.openReader (entry.file, entry.type, &refusal);

    if (reader == nullptr)
    {
        list->markFailed (fileIndex, entry.file, refusal);
        return 0;
    }

    auto made = outputs.create (registry.getWritingFormat (outputChoice), outputChoice, entry.file, *reader,
                                tagsToCarry (*reader, batchTags), destinationFolder, entry.folder);

    // A file that cannot be written is skipped: the next slice opens the next one.
    if (made.writer == nullptr)
    {
        reader = nullptr;
        list->markFailed (fileIndex, entry.file, made.failure);
        return 0;
    }

    output = std::move (made.file);
    writer = std::move (made.writer);
    outputSource = entry.file;
    outputIndex = fileIndex;
    outputChoiceOfFile = outputChoice;
    shareChecked = 0.0f;

    // A 16-bit output takes a decoder's own 16-bit integers as they are.
    if (writer->getBitsPerSample() == 16 && ! writer->isFloatingPoint())
        DecodesTo16Bits::ask (*reader);

    movesIntegers = ! reader->usesFloatingPointData && ! writer->isFloatingPoint();

    if (readingBack && ReadBack::comparesSamples (outputChoice) && ! writer->isFloatingPoint())
        writtenDigest = std::make_unique<SampleDigest> ((int) writer->getBitsPerSample());

    lengthInSamples = juce::jmax ((juce::int64) 0, reader->lengthInSamples);

    if (lengthInSamples == 0)
        finishOutput (true);

    return pacing.afterOpening;
}

juce::String Converter::describeReadFailure() const
{
    const auto* reporter = dynamic_cast<const ReportsReadFailure*> (reader.get());
    const auto words = reporter != nullptr ? reporter->getReadFailure() : juce::String();

    return "Could not read past " + formatTime (position, reader->sampleRate) + ": "
         + (words.isNotEmpty() ? words : juce::String ("the file could not be read"));
}

void Converter::finishOutput (bool everyBlockWritten)
{
    // Deleting the writer completes the file; only then can it be read back and
    // take its final name. A writer that failed has said why by then, where it knows.
    const auto sampleRate = reader->sampleRate;
    writer = nullptr;
    reader = nullptr;

    if (! everyBlockWritten)
        output->fail ("The output could not be written");

    if (readingBack && output->sync())
    {
        if (beforeReadBack)
            beforeReadBack (*output);

        readBack = std::make_unique<ReadBack> (outputChoiceOfFile, output->getDescriptor(), std::move (writtenDigest),
                                               lengthInSamples.load(), sampleRate);
        checking = true;
        return;
    }

    settleOutput();
}

int Converter::checkBlock()
{
    if (readBack->readNext())
    {
        shareChecked = readBack->getShareRead();
        return pacing.afterBlock;
    }

    if (readBack->getFailure().isNotEmpty())
        output->fail (readBack->getFailure());

    readBack = nullptr;
    checking = false;
    settleOutput();
    return pacing.afterBlock;
}

void Converter::settleOutput()
{
    writtenDigest = nullptr;

    if (output->commit())
    {
        lastOutput = output->getFile();
        list->markConverted (outputIndex, outputSource);
    }
    else
        list->markFailed (outputIndex, outputSource, output->getFailure());

    output = nullptr;
}

void Converter::abandonOutput()
{
    if (output == nullptr)
        return;

    output->abandon();
    readBack = nullptr;
    checking = false;
    writtenDigest = nullptr;
    writer = nullptr;
    reader = nullptr;
    output = nullptr;
    position = 0;
    lengthInSamples = 0;
}

int Converter::endBatch()
{
    --fileIndex;
    list->removeConverted();

    // The flag drops last, after the list has lost its converted entries (a drop
    // accepted from then on is kept with the failed ones) and after the last use
    // of list (from then on the message thread may start the next batch).
    leavingThread = true;
    converting = false;
    return -1;
}
