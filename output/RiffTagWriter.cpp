#include "output/RiffTagWriter.h"
#include "output/Id3Rendering.h"
#include "output/TagFields.h"

#include <taglib/aifffile.h>
#include <taglib/infotag.h>
#include <taglib/tfilestream.h>
#include <taglib/wavfile.h>

#include <map>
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

    // JUCE's writer puts no chunk of its own before the sound (given tags, it
    // would add a sampler chunk, and it knows no genre or track in INFO): TagLib
    // adds both chunks after the sound, where the sound cannot move.
    TagLib::RIFF::WAV::File wav (&stream, false);
    Id3Rendering::fill (*wav.ID3v2Tag(), tags);
    fillInfo (*wav.InfoTag(), tags);
    return wav.isValid() && wav.save (TagLib::RIFF::WAV::File::AllTags, TagLib::File::StripNone, TagLib::ID3v2::v3);
}

void RiffTagWriter::fillInfo (TagLib::RIFF::Info::Tag& info, const TagSet& tags)
{
    // INFO holds one text per chunk id: the values of a field are joined.
    std::map<juce::String, juce::StringArray> texts;

    for (const auto& [key, value] : TagFields::of (tags, TagMapping::Scheme::riffInfo))
        texts[key].add (value);

    for (const auto& [key, values] : texts)
        info.setFieldText (key.toRawUTF8(), TagLib::String (values.joinIntoString ("; ").toRawUTF8(), TagLib::String::UTF8));
}
