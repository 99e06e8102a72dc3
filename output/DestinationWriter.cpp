/*
 * Creates the output file and its writer for one source. OutputSettings picks the format, the
 * extension and the bit depth. A new file is then made under the source's name in the folder, and
 * the format's writer takes over its stream. Clashing names are stepped through numbered
 * candidates. On any failure the result is empty, and a file that was made but got no writer is
 * removed.
 */
#include "output/DestinationWriter.h"
#include "output/NewFileOutputStream.h"
#include "output/OutputSettings.h"

namespace
{
    // Caps the search: once "name (9999)" is also taken, the function gives up.
    constexpr int maxCandidateNames = 10000;

    // Tries "name.ext", then "name (1).ext", "name (2).ext" and so on. It stops at the first file
    // that opens, and it also stops, with null, on any failure other than the name already
    // existing.
    std::unique_ptr<NewFileOutputStream> createFirstFreeFile (const juce::File& folder, const juce::String& name,
                                                              const juce::String& extension)
    {
        for (int index = 0; index < maxCandidateNames; ++index)
        {
            const auto candidate = folder.getChildFile (DestinationWriter::getCandidateName (name, extension, index));
            auto stream = std::make_unique<NewFileOutputStream> (candidate);

            if (stream->openedOk())
                return stream;

            if (! stream->failedOnExistingName())
                return {};
        }

        return {};
    }
}

juce::String DestinationWriter::getCandidateName (const juce::String& name, const juce::String& extension, int index)
{
    // Index 0 keeps the plain name. For example, name "Song", extension "flac" and index 3 give
    // "Song (3).flac".
    return (index == 0 ? name : name + " (" + juce::String (index) + ")") + "." + extension;
}

std::unique_ptr<juce::AudioFormatWriter> DestinationWriter::create (const FormatRegistry& registry, int outputChoice,
                                                                    const juce::File& source,
                                                                    const juce::AudioFormatReader& sourceReader,
                                                                    const juce::File& folder)
{
    const auto settings = OutputSettings::forChoice (registry, outputChoice, (int) sourceReader.bitsPerSample);

    // Another program may make the folder between the test and the making.
    if (settings.format == nullptr || ! (folder.createDirectory().wasOk() || folder.isDirectory()))
        return {};

    // The base name drops the source's extension, so "take.wav" starts from "take" plus the
    // output's extension.
    auto stream = createFirstFreeFile (folder, source.getFileNameWithoutExtension(), settings.extension);

    if (stream == nullptr)
        return {};

    // The writer is always two channels at the source's rate, with no metadata. The stream stays
    // owned here until a writer exists.
    std::unique_ptr<juce::AudioFormatWriter> writer (settings.format->createWriterFor (stream.get(), sourceReader.sampleRate, 2,
                                                                                       settings.bitsPerSample, {},
                                                                                       settings.qualityOptionIndex));

    if (writer != nullptr)
    {
        // The writer now owns the stream. Ownership is given up only after success, so that a
        // refusal cannot leave the stream without an owner.
        stream.release();
        return writer;
    }

    // The format refused the settings and left the stream to us: remove the empty file.
    const auto created = stream->getFile();
    // The stream is closed before its file is deleted.
    stream = nullptr;
    created.deleteFile();
    return {};
}
