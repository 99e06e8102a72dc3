#include "output/OutputFactory.h"
#include "output/LeadingTagFormat.h"
#include "output/OutputSettings.h"

#include <mutex>

namespace
{
    // JUCE's Ogg writer takes its stream's serial number from the shared system
    // Random, which is not safe to use from two threads at once: with engines
    // working side by side, writers are made one at a time.
    std::mutex writerCreation;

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

    // The bytes that lead the file, before anything of the encoder's: where the
    // rendered ID3v2 tag of an MP3 is handed to its writer. None yet.
    juce::MemoryBlock renderLeadingTag()
    {
        return {};
    }

    juce::AudioFormatWriter* createWriter (const OutputSettings& settings, OutputFileStream& stream, double sampleRate)
    {
        if (auto* tagged = dynamic_cast<LeadingTagFormat*> (settings.format))
            return tagged->createWriterFor (&stream, sampleRate, settings.bitsPerSample, settings.qualityOptionIndex,
                                            renderLeadingTag());

        return settings.format->createWriterFor (&stream, sampleRate, 2, settings.bitsPerSample, {},
                                                 settings.qualityOptionIndex);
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
                                             const juce::AudioFormatReader& sourceReader,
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

    {
        const std::lock_guard<std::mutex> lock (writerCreation);
        output.writer.reset (createWriter (settings, *stream, sourceReader.sampleRate));
    }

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
