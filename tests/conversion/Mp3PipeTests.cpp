#include "support/ConversionTestSupport.h"

#include "output/ExactBlockWriter.h"
#include "audioformats/LameFormat.h"
#include "output/LamePipeWriter.h"
#include "output/OutputFileStream.h"

#include <sys/inotify.h>
#include <unistd.h>

using namespace qentest;

namespace
{
    const juce::File realEncoder = FormatRegistry::findLameEncoder();

    /** An encoder made of a shell script. */
    juce::File makeScript (const juce::File& script, const juce::String& body)
    {
        EXPECT_TRUE (script.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n"));
        EXPECT_TRUE (script.setExecutePermission (true));
        return script;
    }

    /** Writes frames of a stereo tone through writer the way the engine does, a
        block at a time; false at the first block the writer refuses.
    */
    bool writeTone (juce::AudioFormatWriter& writer, int frames)
    {
        juce::AudioBuffer<float> block (2, Converter::blockFrames);

        for (int start = 0; start < frames; start += block.getNumSamples())
        {
            const auto length = juce::jmin (block.getNumSamples(), frames - start);

            for (int i = 0; i < length; ++i)
            {
                const auto phase = juce::MathConstants<double>::twoPi * (start + i) / 100.0;
                block.setSample (0, i, (float) (0.8 * std::sin (phase)));
                block.setSample (1, i, (float) (0.8 * std::cos (phase)));
            }

            if (! ExactBlockWriter::write (writer, block, length))
                return false;
        }

        return true;
    }

    class Mp3Pipe : public testing::Test
    {
    protected:
        void SetUp() override
        {
            QEN_SKIP_WITHOUT_MP3_ENCODER();
        }

        struct Output
        {
            // Declared first, so that it outlives the writer.
            std::unique_ptr<OutputFile> file;
            std::unique_ptr<juce::AudioFormatWriter> writer;
        };

        /** An output of the 320 kbit/s option named name.mp3 in the destination. */
        Output createOutput (LameFormat& format, const juce::String& name, double rate = 44100, int bits = 16)
        {
            Output output;
            output.file = std::make_unique<OutputFile> (destination.folder, name, "mp3");
            auto stream = std::make_unique<OutputFileStream> (*output.file);
            output.writer.reset (format.createWriterFor (stream.get(), rate, 2, bits, {}, 23));

            if (output.writer != nullptr)
                stream.release();

            return output;
        }

        const TemporaryFolder sources, destination;
    };
}

// The writer hands lame raw PCM of the width it takes: every source depth gives
// an MP3 that decodes to exactly the frames written (its LAME header tells the
// decoder the encoder's delay and padding), at the rate lame keeps or chooses.
TEST_F (Mp3Pipe, EveryDepthDecodesToTheFramesWritten)
{
    struct Case
    {
        int bits;
        double rate;
        int decodedRate;
    };
    const Case cases[] = { { 8, 22050, 22050 }, { 16, 44100, 44100 }, { 24, 48000, 48000 }, { 32, 96000, 48000 } };
    LameFormat format (realEncoder);
    constexpr int frames = 100000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bits) + " bits at " + juce::String (c.rate));
        const auto name = "tone " + juce::String (c.bits);
        auto output = createOutput (format, name, c.rate, c.bits);
        ASSERT_NE (output.writer, nullptr);
        EXPECT_EQ ((int) output.writer->getBitsPerSample(), c.bits <= 16 ? 16 : 24);

        ASSERT_TRUE (writeTone (*output.writer, frames));
        output.writer = nullptr;
        EXPECT_TRUE (output.file->commit()) << output.file->getFailure();

        const auto file = destination.getChildFile (name + ".mp3");
        const auto expected = (juce::int64) frames * c.decodedRate / (juce::int64) c.rate;
        EXPECT_NEAR ((double) decodedFrames (file), (double) expected, c.decodedRate == c.rate ? 0.0 : 2.0);
        EXPECT_EQ (probe (file).rate, c.decodedRate);
    }

    EXPECT_TRUE (getChildProcesses().empty());
}

// Every way the encoder can fail is a failed output with its reason: the file
// is removed, the encoder reaped, and the application neither hangs nor dies
// of SIGPIPE.
TEST_F (Mp3Pipe, EveryEncoderFailureIsAFailedOutputWithItsReason)
{
    struct Case
    {
        const char* name;
        const char* script; // nullptr: no file at all
        bool executable;
        const char* reason;
    };

    const Case cases[] = {
        { "exits 1 at once", "exit 1", true, "The MP3 encoder failed (exit status 1)" },
        { "exits 1 at the end", "cat > /dev/null; exit 1", true, "The MP3 encoder failed (exit status 1)" },
        { "killed mid-file", "head -c 300000 > /dev/null; kill -KILL $$", true, "The MP3 encoder was killed (signal 9)" },
        { "vanishes after start", "exit 0", true, "The MP3 encoder stopped before the end of its input" },
        { "missing", nullptr, true, "The MP3 encoder cannot be started: no such file or directory" },
        { "not executable", "exit 0", false, "The MP3 encoder cannot be started: permission denied" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const TemporaryFolder encoderFolder;
        const auto encoder = encoderFolder.getChildFile ("lame");

        if (c.script != nullptr)
            makeScript (encoder, c.script).setExecutePermission (c.executable);

        LameFormat format (encoder);
        auto output = createOutput (format, c.name);
        ASSERT_NE (output.writer, nullptr);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        writeTone (*output.writer, 20 * 44100);
        output.writer = nullptr;
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 5000.0) << "no wait for a stall";
        EXPECT_EQ (output.file->getFailure(), juce::String (c.reason));
        EXPECT_FALSE (output.file->commit());

        EXPECT_TRUE (hashFolder (destination.folder).empty()) << "nothing is left of the output";
        EXPECT_TRUE (getChildProcesses().empty()) << describe (getChildProcesses());
    }
}

// An abandoned output (the application quits, or the user drops the resume of
// a cancelled file) ends its encoder at once, whatever it was doing, and is
// removed.
TEST_F (Mp3Pipe, AnAbandonedOutputEndsItsEncoderAtOnce)
{
    LameFormat format (realEncoder);
    auto output = createOutput (format, "abandoned");
    ASSERT_TRUE (writeTone (*output.writer, 10 * 44100));
    const auto children = getChildProcesses();
    ASSERT_EQ (children.size(), 1u);
    EXPECT_EQ (children[0].name, "lame");

    const auto start = juce::Time::getMillisecondCounterHiRes();
    output.file->abandon();
    output.writer = nullptr;
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0) << "half a second is the aim";
    EXPECT_TRUE (getChildProcesses().empty());

    output.file = nullptr;
    EXPECT_TRUE (hashFolder (destination.folder).empty());
}

// Only the encoder's own input and output and a quiet error stream are open in
// it: it holds none of the application's files (JUCE opens its file streams
// without close-on-exec), so the end of the application closes its input, and
// a file the application lets go of is not kept open by the encoder.
TEST_F (Mp3Pipe, TheEncoderInheritsNothingElse)
{
    const auto source = makeSource (sources.getChildFile ("held open.wav"), 1000, 44100, 2, 16);
    const juce::FileInputStream heldOpen (source);
    ASSERT_TRUE (heldOpen.openedOk());

    LameFormat format (realEncoder);
    auto output = createOutput (format, "out");
    ASSERT_TRUE (writeTone (*output.writer, 44100));

    const auto children = getChildProcesses();
    ASSERT_EQ (children.size(), 1u);
    const auto descriptors = juce::File ("/proc/" + juce::String (children[0].pid) + "/fd");
    int count = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (descriptors, false))
    {
        char target[4096] {};
        const auto length = ::readlink (entry.getFile().getFullPathName().toRawUTF8(), target, sizeof (target) - 1);
        const juce::String opened (target, (size_t) juce::jmax ((ssize_t) 0, length));
        const auto number = entry.getFile().getFileName().getIntValue();
        ++count;

        if (number == 0)
            EXPECT_TRUE (opened.startsWith ("pipe:")) << opened;
        else if (number == 2)
            EXPECT_EQ (opened, "/dev/null");
        else
            EXPECT_EQ (opened, output.file->getFile().getFullPathName()) << "descriptor " << number;
    }

    EXPECT_GE (count, 3);
}

// The encoder reads the blocks from the pipe: nothing is written to the
// temporary folder, which is often a small RAM disk.
TEST_F (Mp3Pipe, NothingAppearsInTheTemporaryFolder)
{
    const TemporaryFolder temporary;
    const auto source = makeSource (sources.getChildFile ("song.wav"), 10 * 44100, 44100, 2, 16);
    Batch batch;
    batch.list ({ source });

    const auto watch = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE (watch, 0);
    ASSERT_GE (inotify_add_watch (watch, temporary.folder.getFullPathName().toRawUTF8(), IN_CREATE | IN_MOVED_TO), 0);

    const juce::String previous (getenv ("TMPDIR"));
    const auto hadPrevious = getenv ("TMPDIR") != nullptr;
    setenv ("TMPDIR", temporary.folder.getFullPathName().toRawUTF8(), 1);
    ASSERT_EQ (juce::File::getSpecialLocation (juce::File::tempDirectory), temporary.folder);

    batch.start (destination.folder, mp3Cbr128);
    const auto finished = batch.waitUntilFinished();

    if (hadPrevious)
        setenv ("TMPDIR", previous.toRawUTF8(), 1);
    else
        unsetenv ("TMPDIR");

    ASSERT_TRUE (finished);
    char event[4096];
    EXPECT_LT (read (watch, event, sizeof (event)), 0) << "something was created in the temporary folder";
    EXPECT_EQ (errno, EAGAIN);
    close (watch);

    EXPECT_EQ (decodedFrames (destination.getChildFile ("song.mp3")), 10 * 44100);
}

// An encoder that fails on one file fails only that output: the batch goes on,
// and the next file, with a working encoder, is encoded whole.
TEST_F (Mp3Pipe, AFailedEncoderFailsOnlyItsOutput)
{
    struct Case
    {
        const char* script;
        const char* reason;
    };
    const Case cases[] = {
        { "exit 1", "The MP3 encoder failed (exit status 1)" },
        { "head -c 300000 > /dev/null; kill -KILL $$", "The MP3 encoder was killed (signal 9)" },
        { "exit 0", "The MP3 encoder stopped before the end of its input" },
    };
    const auto first = makeSource (sources.getChildFile ("first.wav"), 5 * 44100, 44100, 2, 16);
    const auto second = makeSource (sources.getChildFile ("second.wav"), 44100, 44100, 2, 16);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.script);
        const TemporaryFolder encoderFolder, output;
        const auto failedOnce = encoderFolder.getChildFile ("failed once");

        // The first run fails; every later one is the real encoder.
        const auto encoder = makeScript (encoderFolder.getChildFile ("lame"),
                                         "if [ ! -e " + quoted (failedOnce.getFullPathName()) + " ]; then touch "
                                             + quoted (failedOnce.getFullPathName()) + "; " + c.script + "; fi\n"
                                             + "exec " + quoted (realEncoder.getFullPathName()) + " \"$@\"");
        Batch batch (encoder);
        batch.list ({ first, second });
        batch.start (output.folder, mp3Cbr192);
        ASSERT_TRUE (batch.waitUntilFinished (60000));

        ASSERT_EQ (batch.model.size(), 1) << "the failed entry stays listed";
        EXPECT_EQ (batch.model.getEntry (0).file, first);
        EXPECT_EQ (batch.model.getEntry (0).failure, juce::String (c.reason));
        EXPECT_EQ (decodedFrames (output.getChildFile ("second.mp3")), 44100);
        EXPECT_EQ (hashFolder (output.folder).size(), 1u);
        EXPECT_TRUE (getChildProcesses().empty()) << describe (getChildProcesses());
    }
}
