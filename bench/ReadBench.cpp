// Times how long the file list model takes to read the properties of 1,000
// short files of the five formats, from addFiles to the change broadcast that
// finds every entry read, beside soxi reading the same files in one call.

#include "files/FilesModel.h"

#include <cstdio>

namespace
{
    constexpr int numFiles = 1000;

    const char* const extensions[] = { "wav", "aiff", "flac", "mp3", "ogg" };

    // One short tone per format, copied under numbered names.
    juce::StringArray makeFiles (const juce::File& folder)
    {
        juce::StringArray paths;

        for (const auto* extension : extensions)
        {
            const auto source = folder.getChildFile (juce::String ("source.") + extension);
            juce::ChildProcess sox;

            if (! sox.start (juce::StringArray { "sox", "-n", "-r", "44100", "-c", "2", source.getFullPathName(),
                                                 "synth", "0.5", "sine", "440" })
                || ! sox.waitForProcessToFinish (60000) || sox.getExitCode() != 0)
                return {};
        }

        for (int i = 0; i < numFiles; ++i)
        {
            const auto* extension = extensions[i % (int) std::size (extensions)];
            const auto file = folder.getChildFile ("file" + juce::String (i) + "." + extension);

            if (! folder.getChildFile (juce::String ("source.") + extension).copyFileTo (file))
                return {};

            paths.add (file.getFullPathName());
        }

        return paths;
    }

    // Notes the time of the first broadcast after which every entry is read.
    struct ReadingFinished : public juce::ChangeListener
    {
        explicit ReadingFinished (FilesModel& m) : model (m) {}

        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            if (finishedAt == 0.0 && model.size() == numFiles && model.isReadingFinished())
                finishedAt = juce::Time::getMillisecondCounterHiRes();
        }

        FilesModel& model;
        double finishedAt = 0.0;
    };

    double timeModel (const juce::StringArray& paths)
    {
        const FormatRegistry registry (FormatRegistry::findDecoder());
        FilesModel model (registry);
        ReadingFinished finished (model);
        model.addChangeListener (&finished);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        model.addFiles (paths);

        while (finished.finishedAt == 0.0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        model.removeChangeListener (&finished);
        return (finished.finishedAt - start) / 1000.0;
    }

    double timeSoxi (const juce::StringArray& paths)
    {
        juce::StringArray command { "soxi" };
        command.addArray (paths);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        juce::ChildProcess soxi;

        if (! soxi.start (command))
            return -1.0;

        soxi.readAllProcessOutput();
        soxi.waitForProcessToFinish (-1);
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

        return soxi.getExitCode() == 0 ? seconds : -1.0;
    }
}

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qen-read-bench", "");
    folder.createDirectory();

    const auto paths = makeFiles (folder);
    int result = 1;

    if (paths.size() == numFiles)
    {
        const auto modelSeconds = timeModel (paths);
        const auto soxiSeconds = timeSoxi (paths);

        std::printf ("files: %d (WAV, AIFF, FLAC, MP3, Ogg Vorbis; 0.5 s, 44.1 kHz stereo)\n", numFiles);
        std::printf ("FilesModel: %.3f s, %.0f files/s\n", modelSeconds, numFiles / modelSeconds);

        if (soxiSeconds > 0.0)
        {
            std::printf ("soxi:       %.3f s, %.0f files/s\n", soxiSeconds, numFiles / soxiSeconds);
            std::printf ("ratio (FilesModel files/s over soxi files/s): %.2f\n", soxiSeconds / modelSeconds);
            result = 0;
        }
        else
        {
            std::printf ("soxi failed\n");
        }
    }
    else
    {
        std::printf ("could not make the files (is sox installed?)\n");
    }

    folder.deleteRecursively();
    return result;
}
