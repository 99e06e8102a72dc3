// Times the conversion engine on generated material for each output choice, beside
// the best command-line tools at equal settings.
//
//   ConvertBench [work folder] [runs] [choices, e.g. 0,1,10]
//
// The engine runs the way the application runs it (the file list model and the
// engine on their own threads), in a child process of its own so that its peak
// memory is measured alone, by GNU time (a child spawned from here would inherit
// this process's peak). Times are wall-clock seconds, the best of the runs.

#include "conversion/Converter.h"
#include "screening/InputScreen.h"
#include "conversion/OutputFormat.h"
#include "files/FilesModel.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
    struct Material
    {
        const char* name;
        const char* soxFormat;
        int seconds;
        int rate;
    };

    const Material material[] = {
        { "ten minutes 44k1 16 bit.wav", "-r 44100 -c 2 -b 16", 600, 44100 },
        { "three minutes 96k 24 bit.wav", "-r 96000 -c 2 -b 24", 180, 96000 },
    };

    struct Measurement
    {
        double seconds = 0;
        double cpuSeconds = 0;
        double busySeconds = 0;
        double ownCpuSeconds = 0;   // the engine's process alone, without the encoders it ran
        long peakKilobytes = 0;
        bool ok = false;
    };

    Measurement run (const juce::StringArray& command)
    {
        const auto report = juce::File::createTempFile (".time");
        juce::StringArray arguments { "/usr/bin/time", "-f", "%U %S %M", "-o", report.getFullPathName() };
        arguments.addArray (command);

        std::vector<std::string> strings;
        std::vector<char*> argv;

        for (const auto& argument : arguments)
            strings.push_back (argument.toStdString());

        for (auto& s : strings)
            argv.push_back (s.data());

        argv.push_back (nullptr);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        pid_t pid = 0;

        if (posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return {};

        int status = 0;
        waitpid (pid, &status, 0);

        const auto usage = juce::StringArray::fromTokens (report.loadFileAsString().trim(), " ", "");
        Measurement result;
        result.seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        result.cpuSeconds = usage[0].getDoubleValue() + usage[1].getDoubleValue();
        result.peakKilobytes = (long) usage[2].getLargeIntValue();
        result.ok = WIFEXITED (status) && WEXITSTATUS (status) == 0;
        report.deleteFile();
        return result;
    }

    juce::StringArray shell (const juce::String& commandLine)
    {
        return { "/bin/sh", "-c", commandLine };
    }

    juce::String quoted (const juce::File& file)
    {
        return "'" + file.getFullPathName().replace ("'", "'\\''") + "'";
    }

    //==============================================================================
    // The peers: a command line per input and output file, by output choice.
    struct Peer
    {
        const char* name;
        std::function<juce::String (const juce::File& in, const juce::File& out)> command;
        const char* extension;
    };

    juce::String sox (const juce::File& in, const juce::File& out, int bits)
    {
        return "sox -D " + quoted (in) + " -b " + juce::String (bits) + " " + quoted (out);
    }

    juce::String ffmpeg (const juce::File& in, const juce::File& out, const char* codec)
    {
        return "ffmpeg -nostdin -v error -y -i " + quoted (in) + " -c:a " + codec + " " + quoted (out);
    }

    std::vector<Peer> getPeers (int choice)
    {
        switch (choice)
        {
            case wav16:  return { { "sox", [] (auto& i, auto& o) { return sox (i, o, 16); }, "wav" },
                                  { "ffmpeg", [] (auto& i, auto& o) { return ffmpeg (i, o, "pcm_s16le"); }, "wav" } };
            case wav24:  return { { "sox", [] (auto& i, auto& o) { return sox (i, o, 24); }, "wav" },
                                  { "ffmpeg", [] (auto& i, auto& o) { return ffmpeg (i, o, "pcm_s24le"); }, "wav" } };
            case aiff16: return { { "sox", [] (auto& i, auto& o) { return sox (i, o, 16); }, "aiff" },
                                  { "ffmpeg", [] (auto& i, auto& o) { return ffmpeg (i, o, "pcm_s16be"); }, "aiff" } };
            case aiff24: return { { "sox", [] (auto& i, auto& o) { return sox (i, o, 24); }, "aiff" },
                                  { "ffmpeg", [] (auto& i, auto& o) { return ffmpeg (i, o, "pcm_s24be"); }, "aiff" } };
            default: break;
        }

        const auto option = [choice]
        {
            switch (choice)
            {
                case mp3Cbr128:  return "--cbr -b 128";
                case mp3Cbr192:  return "--cbr -b 192";
                case mp3Cbr320:  return "--cbr -b 320";
                case ogg128:     return "-q 4";
                case ogg192:     return "-q 6";
                case ogg320:     return "-q 9";
                case flacLow:    return "-0";
                case flacMedium: return "-4";
                default:         return "-8";
            }
        }();

        if (choice <= mp3Cbr320)
            return { { "lame", [option] (auto& i, auto& o) { return "lame --quiet " + juce::String (option) + " " + quoted (i) + " " + quoted (o); }, "mp3" } };

        if (choice <= ogg320)
            return { { "oggenc", [option] (auto& i, auto& o) { return "oggenc -Q " + juce::String (option) + " -o " + quoted (o) + " " + quoted (i); }, "ogg" } };

        return { { "flac", [option] (auto& i, auto& o) { return "flac -s -f " + juce::String (option) + " -o " + quoted (o) + " " + quoted (i); }, "flac" } };
    }

    //==============================================================================
    // The engine's time slices, timed: what is not spent in them is the pauses the
    // engine asks for (5 ms after a block, 150 ms after opening a file, counted
    // from the start of the slice) and the thread's own 1 ms wait after a slice.
    struct TimedEngine : Converter
    {
        ~TimedEngine() override { cancelBatch(); }

        int useTimeSlice() override
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            const auto pause = Converter::useTimeSlice();
            busyMilliseconds += juce::Time::getMillisecondCounterHiRes() - start;
            return pause;
        }

        double busyMilliseconds = 0;
    };

    double getCpuSeconds (int who)
    {
        rusage usage {};
        getrusage (who, &usage);
        return (double) (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
             + (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1.0e6;
    }

    // The child: one batch of the engine, started as the application starts it;
    // it writes the seconds spent in the engine's time slices, and its own CPU
    // seconds without those of the encoders it ran, to busyReport.
    int convertWithEngine (int choice, const juce::File& destination, const juce::File& busyReport,
                           const juce::StringArray& paths)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        const juce::SharedResourcePointer<FilesModel> model;
        auto& converter = model->converter.get();

        std::vector<FileEntry> entries;

        for (const auto& path : paths)
        {
            FileEntry entry;
            entry.file = juce::File (path);
            entry.type = converter.getTypeForExtension (entry.file.getFileExtension());

            if (auto reader = InputScreen::openReader (converter, entry.file, entry.type))
            {
                entry.bitDepth = reader->bitsPerSample;
                entry.sampleRate = reader->sampleRate;
            }

            entries.push_back (entry);
        }

        {
            const juce::ScopedLock sl (model->lock);
            model->files = entries;
            model->nextToRead = (int) entries.size();
        }

        TimedEngine timed;
        timed.startBatch (model.get(), destination, choice);

        while (timed.converting)
            juce::Thread::sleep (5);

        const auto report = juce::String (timed.busyMilliseconds / 1000.0) + " " + juce::String (getCpuSeconds (RUSAGE_SELF));
        return busyReport.replaceWithText (report) ? 0 : 1;
    }

    //==============================================================================
    Measurement best (const std::function<Measurement()>& measure, int runs)
    {
        Measurement result;

        for (int i = 0; i < runs; ++i)
        {
            const auto m = measure();

            if (i == 0 || m.seconds < result.seconds)
                result = m;
        }

        return result;
    }

    void generateMaterial (const juce::File& folder)
    {
        for (const auto& m : material)
        {
            const auto file = folder.getChildFile (m.name);

            if (file.existsAsFile())
                continue;

            std::printf ("Generating %s\n", m.name);
            std::fflush (stdout);

            // Pink noise under a slow chord: material with the spectrum of music.
            run (shell (juce::String ("sox ") + m.soxFormat + " -n " + m.soxFormat + " " + quoted (file)
                        + " synth " + juce::String (m.seconds) + " pinknoise synth " + juce::String (m.seconds)
                        + " sine mix 220 synth " + juce::String (m.seconds) + " sine mix 330 gain -4"));
        }
    }

}

int main (int argc, char** argv)
{
    if (argc >= 5 && juce::String (argv[1]) == "--engine")
    {
        juce::StringArray paths;

        for (int i = 5; i < argc; ++i)
            paths.add (argv[i]);

        return convertWithEngine (juce::String (argv[2]).getIntValue(), juce::File (argv[3]), juce::File (argv[4]), paths);
    }

    const auto work = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                               : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qenConverter-bench");
    const auto runs = argc > 2 ? juce::jmax (1, juce::String (argv[2]).getIntValue()) : 1;
    const auto chosen = juce::StringArray::fromTokens (argc > 3 ? argv[3] : "", ",", "");
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto output = work.getChildFile ("output");
    work.createDirectory();
    generateMaterial (work);

    const auto busyReport = work.getChildFile ("busy seconds");
    const auto lame = juce::File (Converter::lameEncoderPath).exists();
    const auto isChosen = [&] (int choice)
    {
        return (lame || choice < mp3Cbr128 || choice > mp3Cbr320)
            && (chosen.isEmpty() || chosen.contains (juce::String (choice)));
    };

    // The engine on files, in a process of its own.
    const auto runEngine = [&] (int choice, const juce::Array<juce::File>& files)
    {
        return best ([&]
        {
            output.deleteRecursively();
            output.createDirectory();

            juce::StringArray arguments { self.getFullPathName(), "--engine", juce::String (choice), output.getFullPathName(),
                                          busyReport.getFullPathName() };

            for (const auto& file : files)
                arguments.add (file.getFullPathName());

            auto measured = run (arguments);
            const auto report = juce::StringArray::fromTokens (busyReport.loadFileAsString(), " ", "");
            measured.busySeconds = report[0].getDoubleValue();
            measured.ownCpuSeconds = report[1].getDoubleValue();
            return measured;
        }, runs);
    };

    // A peer's command line on each of the files, one after the other.
    const auto runPeer = [&] (const Peer& peer, const juce::Array<juce::File>& files)
    {
        return best ([&]
        {
            output.deleteRecursively();
            output.createDirectory();
            juce::String commands;

            for (const auto& in : files)
                commands << peer.command (in, output.getChildFile (in.getFileNameWithoutExtension() + "." + peer.extension)) << " && ";

            return run (shell (commands + "true"));
        }, runs);
    };

    juce::Array<juce::File> allMaterial;

    for (const auto& m : material)
        allMaterial.add (work.getChildFile (m.name));

    std::printf ("\n%d files: %s and %s. Best of %d run(s).\n\n",
                 (int) std::size (material), material[0].name, material[1].name, runs);
    std::printf ("ours s is the whole batch, pauses the time outside the engine's time slices, ours-p the time\n"
                 "in them; ratio is ours-p / peer. CPU times (user + system, encoders included) are steadier\n"
                 "than wall-clock times on a busy machine.\n\n");
    std::printf ("%-24s %7s %7s %7s %-7s %7s %6s %8s %8s %6s %8s %8s\n", "choice", "ours s", "pauses", "ours-p", "peer", "peer s",
                 "ratio", "ours CPU", "peer CPU", "ratio", "ours MB", "peer MB");

    for (int choice = wav16; choice <= flacHigh; ++choice)
    {
        if (! isChosen (choice))
            continue;

        const auto ours = runEngine (choice, allMaterial);
        Measurement peer;
        juce::String peerName;

        for (const auto& candidate : getPeers (choice))
        {
            const auto measured = runPeer (candidate, allMaterial);

            if (peerName.isEmpty() || measured.seconds < peer.seconds)
            {
                peer = measured;
                peerName = candidate.name;
            }
        }

        const auto withoutPauses = ours.busySeconds;
        const auto pauses = ours.seconds - withoutPauses;

        std::printf ("%-24s %7.2f %7.2f %7.2f %-7s %7.2f %6.2f %8.2f %8.2f %6.2f %8.1f %8.1f%s\n",
                     OutputFormat::getChoiceText (choice).toRawUTF8(), ours.seconds, pauses, withoutPauses,
                     peerName.toRawUTF8(), peer.seconds, withoutPauses / peer.seconds,
                     ours.cpuSeconds, peer.cpuSeconds, ours.cpuSeconds / peer.cpuSeconds,
                     ours.peakKilobytes / 1024.0, peer.peakKilobytes / 1024.0,
                     ours.ok && peer.ok ? "" : "  (a run failed)");
        std::fflush (stdout);
    }

    // The encoder works in its own process while the engine reads and pauses, so
    // the engine's whole time, pauses included, is set against lame's alone.
    std::printf ("\nMP3 of %s: the engine's wall-clock time, its pauses included, against lame alone\n"
                 "on the same WAV; CPU seconds of the engine's own process and of the lame it ran.\n\n", material[0].name);
    std::printf ("%-24s %7s %7s %6s %8s %8s %8s\n", "choice", "ours s", "lame s", "ratio", "our CPU", "its lame", "lame CPU");

    for (int choice = mp3Cbr128; choice <= mp3Cbr320; ++choice)
    {
        if (! isChosen (choice))
            continue;

        const juce::Array<juce::File> tenMinutes { allMaterial[0] };
        const auto ours = runEngine (choice, tenMinutes);
        const auto alone = runPeer (getPeers (choice).front(), tenMinutes);

        std::printf ("%-24s %7.2f %7.2f %6.3f %8.2f %8.2f %8.2f%s\n",
                     OutputFormat::getChoiceText (choice).toRawUTF8(), ours.seconds, alone.seconds, ours.seconds / alone.seconds,
                     ours.ownCpuSeconds, ours.cpuSeconds - ours.ownCpuSeconds, alone.cpuSeconds,
                     ours.ok && alone.ok ? "" : "  (a run failed)");
        std::fflush (stdout);
    }

    output.deleteRecursively();
    return 0;
}
