// Times qenconvert, as it ships, on generated material for each output choice,
// beside the command-line tool of each output at equal settings; then decoding,
// an MP3, an Ogg Vorbis, a FLAC and the decoding helper's formats converted to
// 16-bit WAV beside their command-line decoders; then the reading of each coding
// the application decodes itself, converted to 16-bit WAV beside sox (or ffmpeg,
// where sox cannot read it); then the read-back of one output of each family, on
// against off, beside an independent decoder of that output.
//
//   ConvertBench [work folder] [rounds] [rows, e.g. 0,1,10,mp3,ogg,flac,codings]
//
// Every row is paired: each round runs the peer, qenconvert -j 1 --no-verify,
// qenconvert -j 1 with its read-back, and the peer again, and sets ours against
// the mean of the two peer runs around it; the row prints the medians of the
// rounds. CPU seconds are those of the whole process tree (the decoding helper's
// children and the encoders included), by GNU time; wall-clock seconds beside.
// The read-back rows run the engine the way the application runs it (the file
// list model and the engine on their own threads), in a child process of its own.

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
        { "mp3", "ten minutes 320k.mp3", "lame --quiet -b 320 {in} {out}", { { "mpg123", "mpg123 -q -w {out} {in}" } } },
        { "ogg", "ten minutes q6.ogg", "oggenc -Q -q 6 -o {out} {in}", { singleThreadFfmpeg, { "oggdec", "oggdec -Q -b 16 -o {out} {in}" } } },
        { "flac", "ten minutes level 5.flac", "flac -s -f -5 -o {out} {in}", { { "flac", "flac -s -f -d -o {out} {in}" } } },

        // Read by the decoding helper, beside ffmpeg on one thread, as the helper decodes.
        { "m4a", "ten minutes aac.m4a", "ffmpeg -nostdin -v error -y -i {in} -c:a aac -b:a 192k {out}", { singleThreadFfmpeg } },
        { "alac", "ten minutes alac.m4a", "ffmpeg -nostdin -v error -y -i {in} -c:a alac {out}", { singleThreadFfmpeg } },
        { "opus", "ten minutes.opus", "ffmpeg -nostdin -v error -y -i {in} -c:a libopus -b:a 128k {out}", { singleThreadFfmpeg } },
        { "webm", "ten minutes vorbis.webm", "ffmpeg -nostdin -v error -y -i {in} -c:a libvorbis {out}", { singleThreadFfmpeg } },
        { "wma", "ten minutes.wma", "ffmpeg -nostdin -v error -y -i {in} -c:a wmav2 -b:a 192k {out}", { singleThreadFfmpeg } },
        { "wv", "ten minutes.wv", "ffmpeg -nostdin -v error -y -i {in} -c:a wavpack {out}", { singleThreadFfmpeg } },
        { "mka", "ten minutes flac.mka", "ffmpeg -nostdin -v error -y -i {in} -c:a flac {out}", { singleThreadFfmpeg } },
        { "aac", "ten minutes adts.aac", "ffmpeg -nostdin -v error -y -i {in} -c:a aac -b:a 192k {out}", { singleThreadFfmpeg } },
        { "caf", "ten minutes alac.caf", "ffmpeg -nostdin -v error -y -i {in} -c:a alac {out}", { singleThreadFfmpeg } },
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

    /** The command-line tool that makes an output choice from a WAV at equal settings. */
    Peer getPeer (int choice)
    {
        const auto pcm = [] (int bits, const char* extension) {
            return Peer { "sox", [bits] (auto& i, auto& o) { return sox (i, o, bits); }, extension };
        };

        switch (choice)
        {
            case wav16: return pcm (16, "wav");
            case wav24: return pcm (24, "wav");
            case aiff16: return pcm (16, "aiff");
            case aiff24: return pcm (24, "aiff");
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
            return { "lame", [option] (auto& i, auto& o) { return "lame --quiet " + juce::String (option) + " " + quoted (i) + " " + quoted (o); }, "mp3" };

        if (writer == OutputTable::Writer::ogg)
            return { "oggenc", [option] (auto& i, auto& o) { return "oggenc -Q " + juce::String (option) + " -o " + quoted (o) + " " + quoted (i); }, "ogg" };

        return { "flac", [option] (auto& i, auto& o) { return "flac -s -f " + juce::String (option) + " -o " + quoted (o) + " " + quoted (i); }, "flac" };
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

            if (auto reader = registry.openReader (entry.file, entry.type, nullptr, FormatRegistry::Purpose::listing))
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
    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        const auto middle = values.size() / 2;
        return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
    }

    /** A paired row's medians over its rounds. */
    struct PairedRow
    {
        double peerCpu = 0, oursCpu = 0, checkedCpu = 0, cpuRatio = 0, checkedCpuRatio = 0;
        double peerWall = 0, oursWall = 0, checkedWall = 0, wallRatio = 0;
        long oursKilobytes = 0, peerKilobytes = 0;
        bool ok = true;
    };

    /** qenconvert, the engine and the peers, each converting a set of files. */
    struct Bench
    {
        juce::File work, output, self, qenconvert;
        int rounds = 5;

        Measurement engineOnce (int choice, const juce::Array<juce::File>& files, bool readingBack) const
        {
            const auto busyReport = work.getChildFile ("busy seconds");
            clearOutput();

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

        /** qenconvert on one job, as a user runs it, with its read-back or without. */
        Measurement ours (int choice, const juce::Array<juce::File>& files, bool readingBack) const
        {
            clearOutput();
            juce::StringArray arguments { qenconvert.getFullPathName(), "--quiet", "--jobs", "1", "--to", OutputTable::find (choice)->name,
                                          "--out", output.getFullPathName() };

            if (! readingBack)
                arguments.add ("--no-verify");

            for (const auto& file : files)
                arguments.add (file.getFullPathName());

            return run (arguments);
        }

        Measurement peer (const Peer& candidate, const juce::Array<juce::File>& files) const
        {
            clearOutput();
            juce::String commands;

            for (const auto& in : files)
                commands << candidate.command (in, output.getChildFile (in.getFileNameWithoutExtension() + "." + candidate.extension)) << " && ";

            return run (shell (commands + "true"));
        }

        /** Rounds of the peer, ours without the read-back, ours with it, the peer again. */
        PairedRow paired (int choice, const Peer& candidate, const juce::Array<juce::File>& files) const
        {
            std::vector<double> peerCpu, oursCpu, checkedCpu, cpuRatio, checkedCpuRatio, peerWall, oursWall, checkedWall, wallRatio;
            PairedRow row;

            for (int round = 0; round < rounds; ++round)
            {
                const auto before = peer (candidate, files);
                const auto unchecked = ours (choice, files, false);
                const auto checked = ours (choice, files, true);
                const auto after = peer (candidate, files);

                const auto aroundCpu = (before.cpuSeconds + after.cpuSeconds) / 2.0;
                const auto aroundWall = (before.seconds + after.seconds) / 2.0;
                peerCpu.push_back (aroundCpu);
                oursCpu.push_back (unchecked.cpuSeconds);
                checkedCpu.push_back (checked.cpuSeconds);
                cpuRatio.push_back (unchecked.cpuSeconds / aroundCpu);
                checkedCpuRatio.push_back (checked.cpuSeconds / aroundCpu);
                peerWall.push_back (aroundWall);
                oursWall.push_back (unchecked.seconds);
                checkedWall.push_back (checked.seconds);
                wallRatio.push_back (unchecked.seconds / aroundWall);
                row.oursKilobytes = std::max (row.oursKilobytes, checked.peakKilobytes);
                row.peerKilobytes = std::max (row.peerKilobytes, before.peakKilobytes);
                row.ok = row.ok && before.ok && unchecked.ok && checked.ok && after.ok;
            }

            row.peerCpu = median (peerCpu);
            row.oursCpu = median (oursCpu);
            row.checkedCpu = median (checkedCpu);
            row.cpuRatio = median (cpuRatio);
            row.checkedCpuRatio = median (checkedCpuRatio);
            row.peerWall = median (peerWall);
            row.oursWall = median (oursWall);
            row.checkedWall = median (checkedWall);
            row.wallRatio = median (wallRatio);
            return row;
        }

        void clearOutput() const
        {
            output.deleteRecursively();
            output.createDirectory();
        }
    };

    void printHeading (const char* what)
    {
        std::printf ("%-24s %-7s %8s %8s %6s %8s %6s %7s %7s %6s %7s %7s %7s\n", what, "peer", "peer CPU", "ours CPU", "ratio",
                     "+chk CPU", "ratio", "peer s", "ours s", "ratio", "+chk s", "ours MB", "peer MB");
    }

    void printRow (const juce::String& what, const juce::String& peerName, const PairedRow& row)
    {
        std::printf ("%-24s %-7s %8.2f %8.2f %6.2f %8.2f %6.2f %7.2f %7.2f %6.2f %7.2f %7.1f %7.1f%s\n", what.toRawUTF8(),
                     peerName.toRawUTF8(), row.peerCpu, row.oursCpu, row.cpuRatio, row.checkedCpu, row.checkedCpuRatio,
                     row.peerWall, row.oursWall, row.wallRatio, row.checkedWall, row.oursKilobytes / 1024.0,
                     row.peerKilobytes / 1024.0, row.ok ? "" : "  (a run failed)");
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
                     source.getFileName().toRawUTF8(), bench.rounds);
        std::printf ("%-18s %7s %7s %7s %7s %7s %7s %6s %-8s %7s %7s %6s\n", "choice", "on s", "off s", "on CPU", "off CPU",
                     "check s", "chk CPU", "share", "decoder", "disk s", "cache s", "ratio");

        for (const auto& row : readBackRows)
        {
            Measurement on, off, disk, cache;

            for (int i = 0; i < bench.rounds; ++i)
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
    bench.rounds = argc > 2 ? juce::jmax (1, juce::String (argv[2]).getIntValue()) : 5;
    bench.self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    bench.qenconvert = bench.self.getParentDirectory().getSiblingFile ("qenconvert");
    bench.output = bench.work.getChildFile ("output");
    const auto chosen = juce::StringArray::fromTokens (argc > 3 ? argv[3] : "", ",", "");
    bench.work.createDirectory();
    generateMaterial (bench.work);

    std::printf ("\nqenconvert --jobs 1 against the peers, %d paired round(s) a row: peer, ours without the\n"
                 "read-back (--no-verify), ours with it, peer. CPU seconds of the whole process tree and\n"
                 "wall-clock seconds, medians of the rounds; ratio is ours against the mean of the two peer\n"
                 "runs of its round, +chk is ours with the read-back. %d cores, load %s.\n\n",
                 bench.rounds, juce::SystemStats::getNumCpus(), juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).toRawUTF8());

    const auto isChosen = [&] (const juce::String& row) { return chosen.isEmpty() || chosen.contains (row); };
    const juce::Array<juce::File> tenMinutes { bench.work.getChildFile (material[0].name) };

    printHeading (material[0].name);

    for (int choice = 0; choice < OutputTable::numRows; ++choice)
        if (isChosen (juce::String (choice)))
            printRow (OutputTable::getText (choice), getPeer (choice).name, bench.paired (choice, getPeer (choice), tenMinutes));

    // Decoding: one source of each compressed format, made from the ten-minute
    // file, to 16-bit WAV beside each command-line decoder of it.
    for (const auto& source : decodedSources)
    {
        if (! isChosen (source.row))
            continue;

        const juce::Array<juce::File> sourceFile { bench.work.getChildFile (source.name) };

        for (const auto& [name, commandLine] : source.decoders)
        {
            const Peer decoder { name, [commandLine = juce::String (commandLine)] (auto& i, auto& o) { return withFiles (commandLine, i, o); }, "wav" };
            printRow (juce::String (source.row).toUpperCase() + " to 16 bit WAV", name, bench.paired (wav16, decoder, sourceFile));
        }
    }

    if (isChosen ("codings"))
    {
        generateCodedMaterial (bench.work);
        std::printf ("\nThe codings decoded here, each made from one of the files, converted to 16 bit WAV.\n\n");
        printHeading ("coding");

        for (const auto& coded : codedMaterial)
        {
            const auto peer = juce::String (coded.peer) == "sox" ? getPeer (wav16)
                                                                 : Peer { "ffmpeg", [] (auto& i, auto& o) { return ffmpeg (i, o, "pcm_s16le"); }, "wav" };
            printRow (coded.name, peer.name, bench.paired (wav16, peer, { getCodedFile (bench.work, coded) }));
        }
    }

    if (isChosen ("readback"))
        timeReadBack (bench, tenMinutes[0]);

    bench.output.deleteRecursively();
    return 0;
}
