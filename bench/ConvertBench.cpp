// Times the conversion engine on generated material for each output choice, beside
// the best command-line tools at equal settings; then decoding, an MP3, an Ogg
// Vorbis and a FLAC source converted to 16-bit WAV beside their command-line
// decoders; then the reading of each coding the application decodes itself,
// converted to 16-bit WAV beside sox (or ffmpeg, where sox cannot read it); then
// the read-back of one output of each family, on against off, beside an
// independent decoder of that output.
//
//   ConvertBench [work folder] [runs] [rows, e.g. 0,1,10,mp3,ogg,flac,codings]
//
// The engine runs the way the application runs it (the file list model and the
// engine on their own threads), in a child process of its own so that its peak
// memory is measured alone, by GNU time (a child spawned from here would inherit
// this process's peak). Times are wall-clock seconds, the best of the runs.

#include "conversion/Converter.h"
#include "screening/InputScreen.h"
#include "output/OutputTable.h"
#include "files/FilesModel.h"

#include <fcntl.h>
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

    // Compressed sources made from the first material, decoded to 16 bit WAV.
    struct DecodedSource
    {
        const char* row;
        const char* name;
        const char* encoder;                                       // a command line with {in} and {out}
        std::vector<std::pair<const char*, const char*>> decoders; // name and command line
    };

    constexpr std::pair<const char*, const char*> singleThreadFfmpeg {
        "ffmpeg", "ffmpeg -nostdin -v error -threads 1 -y -i {in} -c:a pcm_s16le {out}"
    };

    const DecodedSource decodedSources[] = {
        { "mp3", "ten minutes 320k.mp3", "lame --quiet -b 320 {in} {out}", { { "mpg123", "mpg123 -q -w {out} {in}" }, { "ffmpeg", "ffmpeg -nostdin -v error -y -i {in} -c:a pcm_s16le {out}" } } },
        { "ogg", "ten minutes q6.ogg", "oggenc -Q -q 6 -o {out} {in}", { { "oggdec", "oggdec -Q -b 16 -o {out} {in}" }, { "ffmpeg", "ffmpeg -nostdin -v error -y -i {in} -c:a pcm_s16le {out}" } } },
        { "flac", "ten minutes level 5.flac", "flac -s -f -5 -o {out} {in}", { { "flac", "flac -s -f -d -o {out} {in}" }, { "ffmpeg", "ffmpeg -nostdin -v error -y -i {in} -c:a pcm_s16le {out}" } } },

        // Read by the decoding helper, beside ffmpeg on one thread, as the helper decodes.
        { "m4a", "ten minutes aac.m4a", "ffmpeg -nostdin -v error -y -i {in} -c:a aac -b:a 192k {out}", { singleThreadFfmpeg } },
        { "alac", "ten minutes alac.m4a", "ffmpeg -nostdin -v error -y -i {in} -c:a alac {out}", { singleThreadFfmpeg } },
        { "opus", "ten minutes.opus", "ffmpeg -nostdin -v error -y -i {in} -c:a libopus -b:a 128k {out}", { singleThreadFfmpeg } },
        { "webm", "ten minutes vorbis.webm", "ffmpeg -nostdin -v error -y -i {in} -c:a libvorbis {out}", { singleThreadFfmpeg } },
        { "wma", "ten minutes.wma", "ffmpeg -nostdin -v error -y -i {in} -c:a wmav2 -b:a 192k {out}", { singleThreadFfmpeg } },
        { "wv", "ten minutes.wv", "ffmpeg -nostdin -v error -y -i {in} -c:a wavpack {out}", { singleThreadFfmpeg } },
        { "mka", "ten minutes flac.mka", "ffmpeg -nostdin -v error -y -i {in} -c:a flac {out}", { singleThreadFfmpeg } },
        { "aac", "ten minutes adts.aac", "ffmpeg -nostdin -v error -y -i {in} -c:a aac -b:a 192k {out}", { singleThreadFfmpeg } },
    };

    struct Measurement
    {
        double seconds = 0;
        double cpuSeconds = 0;
        double busySeconds = 0;
        double checkingSeconds = 0, checkingCpuSeconds = 0; // in the slices that read outputs back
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
            case wav16: return { { "sox", [] (auto& i, auto& o) { return sox (i, o, 16); }, "wav" },
                                 { "ffmpeg", [] (auto& i, auto& o) { return ffmpeg (i, o, "pcm_s16le"); }, "wav" } };
            case wav24: return { { "sox", [] (auto& i, auto& o) { return sox (i, o, 24); }, "wav" },
                                 { "ffmpeg", [] (auto& i, auto& o) { return ffmpeg (i, o, "pcm_s24le"); }, "wav" } };
            case aiff16: return { { "sox", [] (auto& i, auto& o) { return sox (i, o, 16); }, "aiff" },
                                  { "ffmpeg", [] (auto& i, auto& o) { return ffmpeg (i, o, "pcm_s16be"); }, "aiff" } };
            case aiff24: return { { "sox", [] (auto& i, auto& o) { return sox (i, o, 24); }, "aiff" },
                                  { "ffmpeg", [] (auto& i, auto& o) { return ffmpeg (i, o, "pcm_s24be"); }, "aiff" } };
            default: break;
        }

        const auto option = [choice] {
            switch (choice)
            {
                case mp3Cbr128: return "--cbr -b 128";
                case mp3Cbr192: return "--cbr -b 192";
                case mp3Cbr320: return "--cbr -b 320";
                case ogg128: return "-q 4";
                case ogg192: return "-q 6";
                case ogg320: return "-q 9";
                case flacLow: return "-0";
                case flacMedium: return "-4";
                default: return "-8";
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
    double getCpuSeconds (int who)
    {
        rusage usage {};
        getrusage (who, &usage);
        return (double) (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
             + (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1.0e6;
    }

    // The engine's time slices, timed: what is not spent in them is the pauses the
    // engine asks for (5 ms after a block, 150 ms after opening a file, counted
    // from the start of the slice) and the thread's own 1 ms wait after a slice.
    struct TimedEngine : Converter
    {
        explicit TimedEngine (const FormatRegistry& formats) : Converter (formats, windowPacing) {}
        ~TimedEngine() override { cancelBatch(); }

        int useTimeSlice() override
        {
            const auto isChecking = isCheckingOutput();
            const auto cpu = getCpuSeconds (RUSAGE_THREAD);
            const auto start = juce::Time::getMillisecondCounterHiRes();
            const auto pause = runSlice();
            const auto spent = juce::Time::getMillisecondCounterHiRes() - start;
            busyMilliseconds += spent;

            if (isChecking)
            {
                checkingMilliseconds += spent;
                checkingCpuSeconds += getCpuSeconds (RUSAGE_THREAD) - cpu;
            }

            return pause;
        }

        double busyMilliseconds = 0, checkingMilliseconds = 0, checkingCpuSeconds = 0;
    };

    // The child: one batch of the engine, started as the application starts it;
    // it writes the seconds spent in the engine's time slices, and those of the
    // slices that read outputs back with their CPU seconds, to busyReport.
    int convertWithEngine (int choice, bool readingBack, const juce::File& destination, const juce::File& busyReport,
                           const juce::StringArray& paths)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        const FormatRegistry registry (FormatRegistry::findDecoder());
        FilesModel model (registry);

        std::vector<FileEntry> entries;

        for (const auto& path : paths)
        {
            FileEntry entry;
            entry.file = juce::File (path);
            entry.type = registry.getTypeOf (entry.file);
            entry.state = FileEntry::read;

            if (auto reader = registry.openReader (entry.file, entry.type))
            {
                entry.bitDepth = reader->bitsPerSample;
                entry.sampleRate = reader->sampleRate;
            }

            entries.push_back (entry);
        }

        model.setEntries (entries);

        TimedEngine timed (registry);
        timed.setReadingBack (readingBack);
        timed.startBatch (model, destination, choice);

        while (timed.isConverting())
            juce::Thread::sleep (5);

        const auto report = juce::String (timed.busyMilliseconds / 1000.0) + " " + juce::String (timed.checkingMilliseconds / 1000.0) + " "
                          + juce::String (timed.checkingCpuSeconds);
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

        for (const auto& source : decodedSources)
        {
            const auto file = folder.getChildFile (source.name);

            if (! file.existsAsFile())
                run (shell (withFiles (source.encoder, folder.getChildFile (material[0].name), file)));
        }
    }

}

namespace
{
    // The codings the application decodes itself, made from the material.
    struct CodedMaterial
    {
        const char* name;
        int source;          // which material it is made from
        const char* command; // making it from $in into $out, or nullptr: a copy, then edited
        std::function<void (juce::MemoryBlock&)> edit;
        const char* peer; // the independent decoder that reads it: sox, or ffmpeg where sox cannot
    };

    /** The position and size of the body of a RIFF file's first chunk of that id. */
    std::pair<size_t, size_t> findChunk (const juce::MemoryBlock& data, const char* id)
    {
        const auto* bytes = static_cast<const char*> (data.getData());

        for (size_t pos = 12; pos + 8 <= data.getSize();)
        {
            const auto size = (size_t) juce::ByteOrder::littleEndianInt (bytes + pos + 4);

            if (std::memcmp (bytes + pos, id, 4) == 0)
                return { pos + 8, size };

            pos += 8 + size + (size & 1);
        }

        return { 0, 0 };
    }

    void setWavBits (juce::MemoryBlock& data, int bits)
    {
        const auto format = findChunk (data, "fmt ").first;
        data[format + 14] = (char) bits;
    }

    // The format chunk moved behind the sound data.
    void putDataFirst (juce::MemoryBlock& data)
    {
        const auto [formatBody, formatSize] = findChunk (data, "fmt ");
        const auto [dataBody, dataSize] = findChunk (data, "data");
        juce::MemoryBlock reordered (data.getData(), 12);
        reordered.append (data.begin() + dataBody - 8, dataSize + 8);
        reordered.append (data.begin() + formatBody - 8, formatSize + 8);
        data = reordered;
    }

    const CodedMaterial codedMaterial[] = {
        { "G.711 u-law WAV", 0, "sox $in -e u-law $out", {}, "sox" },
        { "G.711 A-law WAV", 0, "sox $in -e a-law $out", {}, "sox" },
        { "IMA ADPCM WAV", 0, "sox $in -e ima-adpcm $out", {}, "sox" },
        { "MS ADPCM WAV", 0, "ffmpeg -nostdin -v error -i $in -c:a adpcm_ms $out", {}, "sox" },
        { "12 bits in 16 WAV", 0, nullptr, [] (auto& data) { setWavBits (data, 12); }, "ffmpeg" },
        { "20 bits in 24 WAV", 1, nullptr, [] (auto& data) { setWavBits (data, 20); }, "ffmpeg" },
        { "WAV data before format", 0, nullptr, putDataFirst, "ffmpeg" },
        { "AIFF-C u-law", 0, "ffmpeg -nostdin -v error -i $in -c:a pcm_mulaw -f aiff $out", {}, "ffmpeg" },
        { "AIFF-C fl64", 1, "ffmpeg -nostdin -v error -i $in -c:a pcm_f64be -f aiff $out", {}, "sox" },
    };

    juce::File getCodedFile (const juce::File& work, const CodedMaterial& coded)
    {
        return work.getChildFile (juce::String (coded.name).replaceCharacter (' ', '_') + (juce::String (coded.name).contains ("AIFF") ? ".aiff" : ".wav"));
    }

    void generateCodedMaterial (const juce::File& work)
    {
        for (const auto& coded : codedMaterial)
        {
            const auto file = getCodedFile (work, coded);
            const auto source = work.getChildFile (material[coded.source].name);

            if (file.existsAsFile())
                continue;

            std::printf ("Generating %s\n", file.getFileName().toRawUTF8());
            std::fflush (stdout);

            if (coded.command != nullptr)
            {
                run (shell (juce::String (coded.command).replace ("$in", quoted (source)).replace ("$out", quoted (file))));
                continue;
            }

            juce::MemoryBlock data;
            source.loadFileAsData (data);
            coded.edit (data);
            file.replaceWithData (data.getData(), data.getSize());
        }
    }

    //==============================================================================
    /** The engine and the peers, each converting a set of files. */
    struct Bench
    {
        juce::File work, output, self;
        int runs = 1;

        Measurement engine (int choice, const juce::Array<juce::File>& files, bool readingBack = true) const
        {
            return best ([&] { return engineOnce (choice, files, readingBack); }, runs);
        }

        Measurement engineOnce (int choice, const juce::Array<juce::File>& files, bool readingBack) const
        {
            const auto busyReport = work.getChildFile ("busy seconds");
            output.deleteRecursively();
            output.createDirectory();

            juce::StringArray arguments { self.getFullPathName(), "--engine", juce::String (choice), readingBack ? "1" : "0",
                                          output.getFullPathName(), busyReport.getFullPathName() };

            for (const auto& file : files)
                arguments.add (file.getFullPathName());

            auto measured = run (arguments);
            const auto report = juce::StringArray::fromTokens (busyReport.loadFileAsString(), " ", "");
            measured.busySeconds = report[0].getDoubleValue();
            measured.checkingSeconds = report[1].getDoubleValue();
            measured.checkingCpuSeconds = report[2].getDoubleValue();
            return measured;
        }

        /** The fastest of the peers, and its name. */
        std::pair<juce::String, Measurement> fastest (const std::vector<Peer>& peers, const juce::Array<juce::File>& files) const
        {
            Measurement peer;
            juce::String peerName;

            for (const auto& candidate : peers)
            {
                const auto measured = best ([&] {
                    output.deleteRecursively();
                    output.createDirectory();
                    juce::String commands;

                    for (const auto& in : files)
                        commands << candidate.command (in, output.getChildFile (in.getFileNameWithoutExtension() + "." + candidate.extension)) << " && ";

                    return run (shell (commands + "true"));
                },
                                            runs);

                if (peerName.isEmpty() || measured.seconds < peer.seconds)
                {
                    peer = measured;
                    peerName = candidate.name;
                }
            }

            return { peerName, peer };
        }
    };

    void printHeading (const char* what)
    {
        std::printf ("%-24s %7s %7s %7s %-7s %7s %6s %8s %8s %6s %8s %8s\n", what, "ours s", "pauses", "ours-p", "peer", "peer s",
                     "ratio", "ours CPU", "peer CPU", "ratio", "ours MB", "peer MB");
    }

    void printRow (const juce::String& what, const Measurement& ours, const juce::String& peerName, const Measurement& peer)
    {
        const auto withoutPauses = ours.busySeconds;
        const auto pauses = ours.seconds - withoutPauses;

        std::printf ("%-24s %7.2f %7.2f %7.2f %-7s %7.2f %6.2f %8.2f %8.2f %6.2f %8.1f %8.1f%s\n",
                     what.toRawUTF8(), ours.seconds, pauses, withoutPauses,
                     peerName.toRawUTF8(), peer.seconds, withoutPauses / peer.seconds,
                     ours.cpuSeconds, peer.cpuSeconds, ours.cpuSeconds / peer.cpuSeconds,
                     ours.peakKilobytes / 1024.0, peer.peakKilobytes / 1024.0,
                     ours.ok && peer.ok ? "" : "  (a run failed)");
        std::fflush (stdout);
    }
}

namespace
{
    // One output of each family, and an independent decoder that reads it to nowhere.
    struct ReadBackRow
    {
        int choice;
        const char* decoder; // a command line with {in}
    };

    const ReadBackRow readBackRows[] = {
        { wav16, "sox -D {in} -t null -" },
        { aiff16, "sox -D {in} -t null -" },
        { flacMedium, "flac -s -d -t {in}" },
        { mp3Cbr192, "mpg123 -q -t {in}" },
        { ogg192, "oggdec -Q -o /dev/null {in}" },
    };

    /** Drops a file's pages from the system's cache, as the engine does before it reads back. */
    void dropFromCache (const juce::File& file)
    {
        const auto handle = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        ::posix_fadvise (handle, 0, 0, POSIX_FADV_DONTNEED);
        ::close (handle);
    }

    /** The read-back's cost: the engine with it and without it, run by turns; its
        own slices; and the decoder on the output, from the disk and from the cache.
    */
    void timeReadBack (const Bench& bench, const juce::File& source)
    {
        std::printf ("\nRead-back of %s: the engine with it and without, run by turns (best of %d each),\n"
                     "seconds in the engine's slices (its designed pauses left out) and CPU seconds of the\n"
                     "whole process (encoders included); the read-back's own slices (wall, CPU), its share\n"
                     "of the time in the slices, and an independent decoder of the same output read from\n"
                     "the disk and from the cache; ratio is the read-back against that decoder from the disk.\n\n",
                     source.getFileName().toRawUTF8(), bench.runs);
        std::printf ("%-18s %7s %7s %7s %7s %7s %7s %6s %-8s %7s %7s %6s\n", "choice", "on s", "off s", "on CPU", "off CPU",
                     "check s", "chk CPU", "share", "decoder", "disk s", "cache s", "ratio");

        for (const auto& row : readBackRows)
        {
            Measurement on, off, disk, cache;

            for (int i = 0; i < bench.runs; ++i)
            {
                const auto withIt = bench.engineOnce (row.choice, { source }, true);
                const auto without = bench.engineOnce (row.choice, { source }, false);
                const auto output = bench.output.getChildFile (source.getFileNameWithoutExtension() + "."
                                                               + OutputTable::find (row.choice)->extension);
                const auto decode = shell (juce::String (row.decoder).replace ("{in}", quoted (output)));
                dropFromCache (output);
                const auto fromDisk = run (decode);
                const auto fromCache = run (decode);

                on = i == 0 || withIt.busySeconds < on.busySeconds ? withIt : on;
                off = i == 0 || without.busySeconds < off.busySeconds ? without : off;
                disk = i == 0 || fromDisk.seconds < disk.seconds ? fromDisk : disk;
                cache = i == 0 || fromCache.seconds < cache.seconds ? fromCache : cache;
            }

            std::printf ("%-18s %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %5.1f%% %-8s %7.2f %7.2f %6.2f%s\n",
                         OutputTable::getText (row.choice).toRawUTF8(),
                         on.busySeconds, off.busySeconds, on.cpuSeconds, off.cpuSeconds,
                         on.checkingSeconds, on.checkingCpuSeconds, 100.0 * on.checkingSeconds / on.busySeconds,
                         juce::String (row.decoder).upToFirstOccurrenceOf (" ", false, false).toRawUTF8(), disk.seconds,
                         cache.seconds, on.checkingSeconds / disk.seconds, on.ok && off.ok && disk.ok ? "" : "  (a run failed)");
            std::fflush (stdout);
        }
    }
}

int main (int argc, char** argv)
{
    if (argc >= 6 && juce::String (argv[1]) == "--engine")
    {
        juce::StringArray paths;

        for (int i = 6; i < argc; ++i)
            paths.add (argv[i]);

        return convertWithEngine (juce::String (argv[2]).getIntValue(), juce::String (argv[3]) == "1", juce::File (argv[4]),
                                  juce::File (argv[5]), paths);
    }

    Bench bench;
    bench.work = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                          : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qenConverter-bench");
    bench.runs = argc > 2 ? juce::jmax (1, juce::String (argv[2]).getIntValue()) : 1;
    bench.self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    bench.output = bench.work.getChildFile ("output");
    const auto chosen = juce::StringArray::fromTokens (argc > 3 ? argv[3] : "", ",", "");
    bench.work.createDirectory();
    generateMaterial (bench.work);

    juce::Array<juce::File> files;

    for (const auto& m : material)
        files.add (bench.work.getChildFile (m.name));

    std::printf ("\n%d files: %s and %s. Best of %d run(s).\n\n",
                 (int) std::size (material), material[0].name, material[1].name, bench.runs);
    std::printf ("ours s is the whole batch, pauses the time outside the engine's time slices, ours-p the time\n"
                 "in them; ratio is ours-p / peer. CPU times (user + system, encoders included) are steadier\n"
                 "than wall-clock times on a busy machine.\n\n");
    printHeading ("choice");

    const auto isChosen = [&] (const juce::String& row) { return chosen.isEmpty() || chosen.contains (row); };

    for (int choice = 0; choice < OutputTable::numRows; ++choice)
    {
        if (! isChosen (juce::String (choice)))
            continue;

        const auto ours = bench.engine (choice, files);
        const auto [peerName, peer] = bench.fastest (getPeers (choice), files);
        printRow (OutputTable::getText (choice), ours, peerName, peer);
    }

    // Decoding: one source of each compressed format, made from the first file,
    // to 16 bit WAV beside every command-line decoder of it.
    for (const auto& source : decodedSources)
    {
        if (! isChosen (source.row))
            continue;

        const juce::Array<juce::File> sourceFile { bench.work.getChildFile (source.name) };
        const auto ours = bench.engine (wav16, sourceFile);

        for (const auto& [name, commandLine] : source.decoders)
        {
            const Peer decoder { name, [commandLine = juce::String (commandLine)] (auto& i, auto& o) { return withFiles (commandLine, i, o); }, "wav" };
            const auto [peerName, peer] = bench.fastest ({ decoder }, sourceFile);
            printRow (juce::String (source.row).toUpperCase() + " to 16 bit WAV", ours, peerName, peer);
        }
    }

    if (isChosen ("codings"))
    {
        generateCodedMaterial (bench.work);
        std::printf ("\nThe codings decoded here, each made from one of the files, converted to 16 bit WAV.\n\n");
        printHeading ("coding");

        for (const auto& coded : codedMaterial)
        {
            const juce::Array<juce::File> codedFile { getCodedFile (bench.work, coded) };
            const auto peers = getPeers (wav16);
            const auto peer = std::find_if (peers.begin(), peers.end(), [&] (auto& p) { return juce::String (p.name) == coded.peer; });
            const auto ours = bench.engine (wav16, codedFile);
            const auto [peerName, measured] = bench.fastest ({ *peer }, codedFile);
            printRow (coded.name, ours, peerName, measured);
        }
    }

    // The engine's whole time, pauses included, set against the lame program's
    // alone: the encoding is the same library's.
    std::printf ("\nMP3 of %s: the engine's wall-clock time, its pauses included, against the lame\n"
                 "program alone on the same WAV, and the CPU seconds of each.\n\n",
                 material[0].name);
    std::printf ("%-24s %7s %7s %6s %8s %8s\n", "choice", "ours s", "lame s", "ratio", "our CPU", "lame CPU");

    for (int choice = 0; choice < OutputTable::numRows; ++choice)
    {
        if (! OutputTable::isMp3 (choice) || ! isChosen (juce::String (choice)))
            continue;

        const juce::Array<juce::File> tenMinutes { files[0] };
        const auto ours = bench.engine (choice, tenMinutes);
        const auto alone = bench.fastest ({ getPeers (choice).front() }, tenMinutes).second;

        std::printf ("%-24s %7.2f %7.2f %6.3f %8.2f %8.2f%s\n",
                     OutputTable::getText (choice).toRawUTF8(), ours.seconds, alone.seconds, ours.seconds / alone.seconds,
                     ours.cpuSeconds, alone.cpuSeconds,
                     ours.ok && alone.ok ? "" : "  (a run failed)");
        std::fflush (stdout);
    }

    if (isChosen ("readback"))
        timeReadBack (bench, files[0]);

    bench.output.deleteRecursively();
    return 0;
}
