#include "output/OutputFactory.h"
#include "output/OutputFileStream.h"
#include "output/OutputSettings.h"
#include "output/OutputTable.h"
#include "output/RiffTagWriter.h"
#include "output/WritesTags.h"

namespace
{
    juce::String getRateText (double sampleRate)
    {
        auto text = juce::String (sampleRate / 1000.0, 3);

        while (text.endsWithChar ('0'))
            text = text.dropLastCharacters (1);

        return text.trimCharactersAtEnd (".") + " kHz";
    }

    // Why a format gave no writer for settings that OutputSettings chose.
    juce::String describeRefusal (const OutputSettings& settings, double sampleRate)
    {
        if (! settings.format->getPossibleSampleRates().contains ((int) sampleRate))
            return settings.formatName + " cannot encode " + getRateText (sampleRate);

        if (! settings.format->getPossibleBitDepths().contains (settings.bitsPerSample))
            return settings.formatName + " cannot encode " + juce::String (settings.bitsPerSample) + "-bit samples";

        return settings.formatName + " cannot encode this file";
    }

    /** The writer of settings into stream, carrying tags: by the format itself
        when it writes tags, with an ID3 chunk added after the sound of a WAV or
        AIFF file.
    */
    std::unique_ptr<juce::AudioFormatWriter> makeWriter (const OutputSettings& settings, OutputTable::Writer kind,
                                                         juce::OutputStream* stream, double sampleRate,
                                                         const TagSet& tags, OutputFile& file)
    {
        if (auto* tagging = dynamic_cast<WritesTags*> (settings.format))
            return std::unique_ptr<juce::AudioFormatWriter> (tagging->createTaggedWriterFor (
                stream, sampleRate, 2, settings.bitsPerSample, settings.qualityOptionIndex, tags));

        using Writer = OutputTable::Writer;
        const auto riff = kind == Writer::wav || kind == Writer::aiff;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            settings.format->createWriterFor (stream, sampleRate, 2, settings.bitsPerSample, {}, settings.qualityOptionIndex));

        if (writer == nullptr || ! riff || tags.isEmpty())
            return writer;

        const auto container = kind == Writer::wav ? RiffTagWriter::Container::wav : RiffTagWriter::Container::aiff;
        return std::make_unique<RiffTagWriter> (std::move (writer), file, tags, container);
    }
}

juce::Result OutputFactory::makeFolder (const juce::File& folder)
{
    // File::createDirectory gives up when a parent appears between its look and
    // its mkdir, as happens when batches side by side make the same tree: each
    // level is made here, and a level that someone else made meanwhile is fine.
    if (folder.isDirectory())
        return juce::Result::ok();

    const auto parent = folder.getParentDirectory();

    if (parent != folder)
        if (const auto parentMade = makeFolder (parent); parentMade.failed())
            return parentMade;

    const auto made = folder.createDirectory();
    return folder.isDirectory() ? juce::Result::ok() : made;
}

juce::String OutputFactory::makeSubfolder (const juce::File& destination, const juce::File& folder)
{
    // The destination is the person's choice and must exist; the folders of a
    // dropped tree below it are made. Another program may make one meanwhile.
    if (folder == destination || ! destination.isDirectory())
        return {};

    const auto made = makeFolder (folder);

    if (made.wasOk())
        return {};

    const auto reason = made.getErrorMessage();
    return "Cannot create the folder " + folder.getFullPathName() + ": " + reason.substring (0, 1).toLowerCase() + reason.substring (1);
}

void OutputFactory::startBatch()
{
    folders.clear();
}

OutputFile::Naming OutputFactory::prepareFolder (const juce::File& folder)
{
    const auto known = folders.find (folder.getFullPathName());

    if (known != folders.end())
        return known->second;

    OutputFile::removeStalePartials (folder);
    const auto naming = OutputFile::findNaming (folder);
    folders[folder.getFullPathName()] = naming;
    return naming;
}

OutputFactory::Output OutputFactory::create (juce::AudioFormat* writingFormat, int outputChoice,
                                             const juce::File& source,
                                             const juce::AudioFormatReader& sourceReader, const TagSet& tags,
                                             const juce::File& destination, const juce::String& subfolder)
{
    const auto settings = OutputSettings::forChoice (writingFormat, outputChoice, (int) sourceReader.bitsPerSample);
    const auto folder = destination.getChildFile (subfolder);
    Output output;

    if (settings.format == nullptr)
    {
        output.failure = "The " + settings.formatName + " encoder is missing";
        return output;
    }

    output.failure = makeSubfolder (destination, folder);

    if (output.failure.isNotEmpty())
        return output;

    output.file = std::make_unique<OutputFile> (folder, source.getFileNameWithoutExtension(), settings.extension,
                                                prepareFolder (folder));

    if (! output.file->isOpen())
    {
        output.failure = output.file->getFailure();
        output.file = nullptr;
        return output;
    }

    auto stream = std::make_unique<OutputFileStream> (*output.file);

    output.writer = makeWriter (settings, OutputTable::find (outputChoice)->writer, stream.get(), sourceReader.sampleRate,
                                tags, *output.file);

    if (output.writer != nullptr)
    {
        stream.release();
        return output;
    }

    // The format refused the settings and left the stream to us; the file goes with it.
    output.failure = describeRefusal (settings, sourceReader.sampleRate);
    stream = nullptr;
    output.file = nullptr;
    return output;
}
