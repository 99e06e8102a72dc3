#include "conversion/Converter.h"
#include "conversion/DestinationWriter.h"
#include "conversion/ExactBlockWriter.h"
#include "conversion/FlacFormat.h"
#include "conversion/InputScreen.h"
#include "files/FilesModel.h"

namespace
{
    // The pauses, in milliseconds, that give the machine back between slices.
    constexpr int pauseAfterBlock = 5;
    constexpr int pauseAfterOpening = 150;
    constexpr int pauseWhileReading = 20;
}

Converter::Converter (const juce::File& lameEncoder)
{
    flacFormat = std::make_unique<FlacFormat>();
    wavFormat = std::make_unique<juce::WavAudioFormat>();
    aiffFormat = std::make_unique<juce::AiffAudioFormat>();
    oggFormat = std::make_unique<juce::OggVorbisAudioFormat>();
    mp3Format = std::make_unique<juce::MP3AudioFormat>();

    for (auto [format, extensions] : { std::pair<juce::AudioFormat*, juce::StringArray*> { flacFormat.get(), &flacExtensions },
                                                                                        { wavFormat.get(), &wavExtensions },
                                                                                        { aiffFormat.get(), &aiffExtensions },
                                                                                        { oggFormat.get(), &oggExtensions },
                                                                                        { mp3Format.get(), &mp3Extensions } })
    {
        *extensions = format->getFileExtensions();
        allExtensions.addArray (*extensions);
    }

    if (lameEncoder.exists())
        lameFormat = std::make_unique<juce::LAMEEncoderAudioFormat> (lameEncoder);

    buffer.setSize (2, blockFrames);
}

Converter::~Converter()
{
    convertThread.removeAllClients();

    if (convertThread.isThreadRunning())
        convertThread.stopThread (5000);

    reader = nullptr;
    writer = nullptr;
}

juce::AudioFormat* Converter::getReadingFormat (int type) const
{
    switch (type)
    {
        case 0:  return wavFormat.get();
        case 1:  return aiffFormat.get();
        case 2:  return flacFormat.get();
        case 3:  return mp3Format.get();
        case 4:  return oggFormat.get();
        default: return nullptr;
    }
}

int Converter::getTypeForExtension (const juce::String& extension) const
{
    const juce::StringArray* lists[] = { &wavExtensions, &aiffExtensions, &flacExtensions, &mp3Extensions, &oggExtensions };

    for (int type = 0; type < (int) std::size (lists); ++type)
        if (lists[type]->contains (extension))
            return type;

    return -1;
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
        writer = DestinationWriter::create (*this, outputChoice, entry.file, *reader, destinationFolder);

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
    converting = false;
    return -1;
}
