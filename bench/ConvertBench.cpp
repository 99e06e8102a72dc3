// Times the conversion engine on generated material for each output choice, beside
// the best command-line tools at equal settings.
//
//   ConvertBench [work folder] [runs] [rows, e.g. 0,1,10,mp3]
//
// Rows 0 to 12 are the output choices, converting the generated WAVs; the rows
// mp3, ogg and flac convert a source of that format, made from the ten-minute
// WAV, to "16 bit WAV", beside the command-line decoders.
//
// The engine runs the way the application runs it (the file list model and the
// engine on their own threads), in a child process of its own so that its peak
// memory is measured alone, by GNU time (a child spawned from here would inherit
// this process's peak). Times are wall-clock seconds, the best of the runs.

#include "conversion/Converter.h"
#include "screening/InputScreen.h"
#include "output/OutputTable.h"
#include "files/FilesModel.h"

#include <spawn.h>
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

    // Compressed sources made from the first material, decoded to 16 bit WAV.
    struct DecodedSource
    {
        const char* row;
        const char* name;
        const char* encoder; // a command line with {in} and {out}
        std::vector<std::pair<const char*, const char*>> decoders; // name and command line
    };

    const DecodedSource decodedSources[] = {
        { "mp3", "ten minutes 320k.mp3", "lame --quiet -b 320 {in} {out}",
          { { "mpg123", "mpg123 -q -w {out} {in}" }, { "ffmpeg", "ffmpeg -nostdin -v error -y -i {in} -c:a pcm_s16le {out}" } } },
        { "ogg", "ten minutes q6.ogg", "oggenc -Q -q 6 -o {out} {in}",
          { { "oggdec", "oggdec -Q -b 16 -o {out} {in}" }, { "ffmpeg", "ffmpeg -nostdin -v error -y -i {in} -c:a pcm_s16le {out}" } } },
        { "flac", "ten minutes level 5.flac", "flac -s -f -5 -o {out} {in}",
          { { "flac", "flac -s -f -d -o {out} {in}" }, { "ffmpeg", "ffmpeg -nostdin -v error -y -i {in} -c:a pcm_s16le {out}" } } },
    };

    struct Measurement
    {
        double seconds = 0;
        double cpuSeconds = 0;
        double busySeconds = 0;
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

    juce::String withFiles (const juce::String& commandLine, const juce::File& in, const juce::File& out)
    {
        return commandLine.replace ("{in}", quoted (in)).replace ("{out}", quoted (out));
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

        const auto writer = OutputTable::find (choice)->writer;

        if (writer == OutputTable::Writer::mp3)
            return { { "lame", [option] (auto& i, auto& o) { return "lame --quiet " + juce::String (option) + " " + quoted (i) + " " + quoted (o); }, "mp3" } };

        if (writer == OutputTable::Writer::ogg)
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

    // The child: one batch of the engine, started as the application starts it;
    // it writes the seconds spent in the engine's time slices to busyReport.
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

        return busyReport.replaceWithText (juce::String (timed.busyMilliseconds / 1000.0)) ? 0 : 1;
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

        for (const auto& source : decodedSources)
        {
            const auto file = folder.getChildFile (source.name);

            if (! file.existsAsFile())
                run (shell (withFiles (source.encoder, folder.getChildFile (material[0].name), file)));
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
    const auto isChosen = [&] (const juce::String& row) { return chosen.isEmpty() || chosen.contains (row); };

    // Our batch of the files to the choice, beside each peer's commands, one per file.
    const auto printRow = [&] (const juce::String& label, int choice, const juce::Array<juce::File>& files, const std::vector<Peer>& peers)
    {
        const auto ours = best ([&]
        {
            output.deleteRecursively();
            output.createDirectory();

            juce::StringArray arguments { self.getFullPathName(), "--engine", juce::String (choice), output.getFullPathName(),
                                          busyReport.getFullPathName() };

            for (const auto& file : files)
                arguments.add (file.getFullPathName());

            auto measured = run (arguments);
            measured.busySeconds = busyReport.loadFileAsString().getDoubleValue();
            return measured;
        }, runs);

        for (const auto& candidate : peers)
        {
            const auto peer = best ([&]
            {
                output.deleteRecursively();
                output.createDirectory();
                juce::String commands;

                for (const auto& in : files)
                    commands << candidate.command (in, output.getChildFile (in.getFileNameWithoutExtension() + "." + candidate.extension)) << " && ";

                return run (shell (commands + "true"));
            }, runs);

            std::printf ("%-24s %7.2f %7.2f %7.2f %-7s %7.2f %6.2f %8.2f %8.2f %6.2f %8.1f %8.1f%s\n",
                         label.toRawUTF8(), ours.seconds, ours.seconds - ours.busySeconds, ours.busySeconds,
                         candidate.name, peer.seconds, ours.busySeconds / peer.seconds,
                         ours.cpuSeconds, peer.cpuSeconds, ours.cpuSeconds / peer.cpuSeconds,
                         ours.peakKilobytes / 1024.0, peer.peakKilobytes / 1024.0,
                         ours.ok && peer.ok ? "" : "  (a run failed)");
        }

        std::fflush (stdout);
    };

    std::printf ("\n%d files: %s and %s. Best of %d run(s).\n\n",
                 (int) std::size (material), material[0].name, material[1].name, runs);
    std::printf ("ours s is the whole batch, pauses the time outside the engine's time slices, ours-p the time\n"
                 "in them; ratio is ours-p / peer. CPU times (user + system, encoders included) are steadier\n"
                 "than wall-clock times on a busy machine. The rows MP3, OGG and FLAC convert one file, made\n"
                 "from the first, to 16 bit WAV.\n\n");
    std::printf ("%-24s %7s %7s %7s %-7s %7s %6s %8s %8s %6s %8s %8s\n", "choice", "ours s", "pauses", "ours-p", "peer", "peer s",
                 "ratio", "ours CPU", "peer CPU", "ratio", "ours MB", "peer MB");

    juce::Array<juce::File> materialFiles;

    for (const auto& m : material)
        materialFiles.add (work.getChildFile (m.name));

    for (int choice = wav16; choice <= flacHigh; ++choice)
        if (isChosen (juce::String (choice)) && (lame || ! OutputTable::isMp3 (choice)))
            printRow (OutputTable::getText (choice), choice, materialFiles, getPeers (choice));

    for (const auto& source : decodedSources)
    {
        if (! isChosen (source.row))
            continue;

        std::vector<Peer> decoders;

        for (const auto& [name, commandLine] : source.decoders)
            decoders.push_back ({ name, [commandLine = juce::String (commandLine)] (auto& i, auto& o) { return withFiles (commandLine, i, o); }, "wav" });

        printRow (juce::String (source.row).toUpperCase() + " to 16 bit WAV", wav16, { work.getChildFile (source.name) }, decoders);
    }

    output.deleteRecursively();
    return 0;
}
