#include "output/RiffTagWriter.h"
#include "output/Id3Rendering.h"

#include <taglib/aifffile.h>
#include <taglib/tfilestream.h>
#include <taglib/wavfile.h>

#include <unistd.h>

RiffTagWriter::RiffTagWriter (std::unique_ptr<juce::AudioFormatWriter> writer, OutputFile& outputFile, const TagSet& tagSet,
                              Container kind)
    : juce::AudioFormatWriter (nullptr, writer->getFormatName(), writer->getSampleRate(), writer->getNumChannels(),
                               (unsigned int) writer->getBitsPerSample()),
      soundWriter (std::move (writer)),
      file (outputFile),
      tags (tagSet),
      container (kind)
{
}

RiffTagWriter::~RiffTagWriter()
{
    // The sound writer completes the header as it goes; only then are the chunks TagLib reads where they belong.
    soundWriter = nullptr;

    if (! file.hasFailed() && ! addTags())
        file.fail ("Cannot write the tags into " + file.getFile().getFileName());
}

bool RiffTagWriter::write (const int** samplesToWrite, int numSamples)
{
    return soundWriter->write (samplesToWrite, numSamples);
}

bool RiffTagWriter::flush()
{
    return soundWriter->flush();
}

bool RiffTagWriter::addTags()
{
    // TagLib's stream closes the descriptor it is given: it gets a duplicate.
    const auto descriptor = dup (file.getDescriptor());

    // The duplicate shares the writer's offset, at the end of the sound; TagLib's
    // stdio stream loses the chunk it appends unless it starts at the beginning.
    if (descriptor < 0 || lseek (descriptor, 0, SEEK_SET) != 0)
    {
        if (descriptor >= 0)
            close (descriptor);

        return false;
    }

    TagLib::FileStream stream (descriptor);

    if (container == Container::aiff)
    {
        TagLib::RIFF::AIFF::File aiff (&stream, false);
        Id3Rendering::fill (*aiff.tag(), tags);
        return aiff.isValid() && aiff.save (TagLib::ID3v2::v3);
    }

    // Only the ID3 chunk: saving the INFO chunk that JUCE's writer put before
    // the sound would rewrite it in place and move the sound.
    TagLib::RIFF::WAV::File wav (&stream, false);
    Id3Rendering::fill (*wav.ID3v2Tag(), tags);
    return wav.isValid() && wav.save (TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v3);
}
