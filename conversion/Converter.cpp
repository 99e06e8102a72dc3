#include "conversion/Converter.h"
#include "output/DestinationWriter.h"
#include "output/ExactBlockWriter.h"
#include "screening/InputScreen.h"
#include "files/FilesModel.h"

namespace
{
    // The pauses, in milliseconds, that give the machine back between slices.
    constexpr int pauseAfterBlock = 5;
    constexpr int pauseAfterOpening = 150;
    constexpr int pauseWhileReading = 20;
}

Converter::Converter (const juce::File& lameEncoder)
    : FormatRegistry (lameEncoder)
{
    buffer.setSize (2, blockFrames);
}

Converter::~Converter()
{
    cancelBatch();
    reader = nullptr;
    writer = nullptr;
}

//==============================================================================
void Converter::setUpBatch (FilesModel& model, const juce::File& destination, int choice)
{
    jassert (! converting);

    filesModel = &model;
    destinationFolder = destination;
    outputChoice = choice;
    fileIndex = -1;
    converting = true;
}

void Converter::startBatch (FilesModel& model, const juce::File& destination, int choice)
{
    // The last slice of the previous batch may not have been dropped by the
    // thread yet: adding the engine now would be undone by that drop, and the
    // batch would never run. Removing first waits for that slice.
    if (leavingThread.exchange (false))
        convertThread.removeTimeSliceClient (this);

    setUpBatch (model, destination, choice);

    if (! convertThread.isThreadRunning())
        convertThread.startThread();

    convertThread.addTimeSliceClient (this);
}

void Converter::cancelBatch()
{
    // Removing the client waits for the block in progress to finish.
    convertThread.removeAllClients();

    if (convertThread.isThreadRunning())
        convertThread.stopThread (5000);

    leavingThread = false;
    converting = false;
}

//==============================================================================
int Converter::useTimeSlice()
{
    if (position < lengthInSamples)
        return convertBlock();

    if (! filesModel->isReadingFinished())
        return pauseWhileReading;

    if (++fileIndex < filesModel->size())
        return openNextFile();

    return endBatch();
}

int Converter::convertBlock()
{
    const auto numFrames = (int) juce::jmin (lengthInSamples - position, (juce::int64) blockFrames);

    if (! reader->read (&buffer, 0, numFrames, position, true, true))
        buffer.clear (0, numFrames);

    // An output that cannot take the block (its disk is full, say) is given up:
    // deleting its writer removes the unfinished file, and the batch goes on
    // with the next file, for which the space may suffice.
    if (! ExactBlockWriter::write (*writer, buffer, numFrames))
    {
        writer = nullptr;
        position = lengthInSamples.load();
        return pauseAfterBlock;
    }

    position += numFrames;
    return pauseAfterBlock;
}

int Converter::openNextFile()
{
    // Deleting the writer completes the previous output.
    reader = nullptr;
    writer = nullptr;
    position = 0;
    lengthInSamples = 0;

    const auto entry = filesModel->getEntry (fileIndex);
    reader = InputScreen::openReader (*this, entry.file, entry.type);

    if (reader != nullptr)
        writer = DestinationWriter::create (*this, outputChoice, entry.file, *reader, destinationFolder.getChildFile (entry.folder));

    // A file that cannot be read or written is skipped: the next slice opens the next one.
    if (writer == nullptr)
    {
        reader = nullptr;
        return 0;
    }

    lengthInSamples = juce::jmax ((juce::int64) 0, reader->lengthInSamples);
    return pauseAfterOpening;
}

int Converter::endBatch()
{
    --fileIndex;
    reader = nullptr;
    writer = nullptr;

    filesModel->clear();

    // The flag drops last, after the list is emptied (a drop accepted from then on
    // is not emptied with the batch) and after the last use of filesModel (from
    // then on the message thread may start the next batch).
    leavingThread = true;
    converting = false;
    return -1;
}
