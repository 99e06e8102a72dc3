#include "support/ConversionTestSupport.h"

#include "output/LibFlacWriter.h"

using namespace qentest;

namespace
{
    // Holds the slice that ends a batch, once, after it has lowered the flag and
    // before the thread drops the engine, until 200 ms have passed: a batch
    // started at that moment must not be lost when the thread then drops it.
    class EngineHeldAtTheEnd : public Converter
    {
    public:
        EngineHeldAtTheEnd() : Converter (juce::File {}) {}
        ~EngineHeldAtTheEnd() override { cancelBatch(); }

        int useTimeSlice() override
        {
            const auto result = Converter::useTimeSlice();

            if (result < 0 && holdNextEnd.exchange (false))
            {
                reachedEnd.signal();
                juce::Thread::sleep (200);
            }

            return result;
        }

        std::atomic<bool> holdNextEnd { true };
        juce::WaitableEvent reachedEnd;
    };

    class BatchTest : public testing::Test
    {
    protected:
        juce::File source (const juce::String& name, juce::int64 frames, int rate = 44100, int channels = 2, int bits = 16)
        {
            return makeSource (sources.getChildFile (name), frames, rate, channels, bits);
        }

        const TemporaryFolder sources, destination;
        Batch batch;
    };
}

TEST_F (BatchTest, A65537FrameFileTakesTwoBlocks)
{
    const auto file = source ("odd.wav", 65537);
    batch.list ({ file });
    batch.prepare (destination.folder, flacMedium);

    EXPECT_EQ (batch.converter.useTimeSlice(), 150);
    EXPECT_EQ (batch.converter.lengthInSamples, 65537);
    EXPECT_EQ (batch.converter.useTimeSlice(), 5);
    EXPECT_EQ (batch.converter.position, 65536);
    EXPECT_EQ (batch.converter.useTimeSlice(), 5);
    EXPECT_EQ (batch.converter.position, 65537);
    EXPECT_EQ (batch.converter.useTimeSlice(), -1);
    EXPECT_FALSE (batch.converter.converting);

    const auto output = destination.getChildFile ("odd.flac");
    EXPECT_EQ (probe (output).frames, 65537);
    EXPECT_TRUE (decodeStereo (output) == decodeStereo (file));
}

TEST_F (BatchTest, ZeroFrameFilesGiveEmptyOutputsAndTheBatchGoesOn)
{
    const auto empty = source ("empty.wav", 0);
    const auto after = source ("after.wav", 1000);
    const int lossless[] = { wav16, aiff24, flacLow };

    for (auto choice : lossless)
    {
        Batch run;
        run.list ({ empty, after });
        run.prepare (destination.folder, choice);

        EXPECT_EQ (run.converter.useTimeSlice(), 150);
        EXPECT_EQ (run.converter.lengthInSamples, 0);
        EXPECT_EQ (run.converter.useTimeSlice(), 150) << "the next file is opened at once";
        EXPECT_EQ (run.converter.useTimeSlice(), 5);
        EXPECT_EQ (run.converter.useTimeSlice(), -1);
    }

    // sox reads no AIFF without sound data: ffprobe and ffmpeg look at these.
    for (auto name : { "empty.wav", "empty.aiff", "empty.flac", "after.wav", "after.aiff", "after.flac" })
    {
        const auto path = quoted (destination.getChildFile (name).getFullPathName());
        const auto decodedBytes = runCommand ("ffmpeg -v error -i " + path + " -f s32le - | wc -c").output.trim().getIntValue();

        EXPECT_EQ (runCommand ("ffprobe -v error -show_entries stream=sample_rate,channels -of csv=p=0 " + path).output.trim(), "44100,2") << name;
        EXPECT_EQ (decodedBytes, juce::String (name).startsWith ("empty") ? 0 : 1000 * 2 * 4) << name;
    }
}

TEST_F (BatchTest, AnEmptyListEndsTheBatchAtOnce)
{
    ChangeCounter changes;
    batch.model->addChangeListener (&changes);

    batch.prepare (destination.folder, wav16);
    EXPECT_EQ (batch.converter.useTimeSlice(), -1);
    EXPECT_FALSE (batch.converter.converting);
    EXPECT_EQ (batch.converter.fileIndex, -1);
    EXPECT_TRUE (pumpUntil ([&] { return changes.count > 0; }, 2000));

    batch.model->removeChangeListener (&changes);
}

TEST_F (BatchTest, TheEndOfABatchEmptiesTheList)
{
    batch.list ({ source ("one.wav", 100), source ("two.wav", 100) });
    batch.start (destination.folder, ogg128);
    ASSERT_TRUE (batch.waitUntilFinished());

    EXPECT_TRUE (batch.model->isEmpty());
    EXPECT_EQ (batch.model->nextToRead, 0);
    EXPECT_EQ (batch.converter.fileIndex, 1);
    EXPECT_TRUE (destination.getChildFile ("one.ogg").existsAsFile());
    EXPECT_TRUE (destination.getChildFile ("two.ogg").existsAsFile());
}

TEST_F (BatchTest, ABatchWaitsUntilReadingHasFinished)
{
    batch.list ({ source ("late.wav", 100) });

    {
        const juce::ScopedLock sl (batch.model->lock);
        batch.model->nextToRead = 0;
    }

    batch.start (destination.folder, wav16);
    pumpMessages (400);
    EXPECT_EQ (batch.converter.fileIndex, -1);
    EXPECT_FALSE (destination.getChildFile ("late.wav").exists());

    {
        const juce::ScopedLock sl (batch.model->lock);
        batch.model->nextToRead = 1;
    }

    ASSERT_TRUE (batch.waitUntilFinished());
    EXPECT_EQ (probe (destination.getChildFile ("late.wav")).frames, 100);
}

TEST_F (BatchTest, ABatchStartedAsThePreviousOneEndsRuns)
{
    EngineHeldAtTheEnd engine;
    batch.list ({ source ("first.wav", 100) });
    engine.startBatch (batch.model.get(), destination.folder, wav16);
    ASSERT_TRUE (engine.reachedEnd.wait (30000));
    ASSERT_FALSE (engine.converting);

    batch.list ({ source ("second.wav", 100) });
    engine.startBatch (batch.model.get(), destination.folder, wav16);

    EXPECT_TRUE (pumpUntil ([&] { return ! engine.converting; }, 30000)) << "the second batch was lost";
    EXPECT_EQ (probe (destination.getChildFile ("second.wav")).frames, 100);
}

TEST_F (BatchTest, CancelThenRestartCompletesTheInterruptedFileFirst)
{
    const auto longFile = source ("long.wav", 30 * 65536);
    const auto shortFile = source ("short.wav", 1000);
    const TemporaryFolder second;

    batch.list ({ longFile, shortFile });
    batch.start (destination.folder, flacLow);
    ASSERT_TRUE (pumpUntil ([&] { return batch.converter.position > 0; }, 30000));
    batch.cancel();

    EXPECT_FALSE (batch.converter.converting);
    EXPECT_LT (batch.converter.position, batch.converter.lengthInSamples);
    EXPECT_EQ (batch.model->size(), 2);

    batch.start (second.folder, wav24);
    ASSERT_TRUE (batch.waitUntilFinished (60000));

    // The interrupted output is whole, in the folder and format it was begun with.
    const auto interrupted = destination.getChildFile ("long.flac");
    EXPECT_EQ (probe (interrupted).frames, 30 * 65536);
    EXPECT_TRUE (decodeStereo (interrupted) == decodeStereo (longFile));
    EXPECT_FALSE (destination.getChildFile ("short.flac").exists());

    EXPECT_EQ (probe (second.getChildFile ("long.wav")).frames, 30 * 65536);
    EXPECT_EQ (probe (second.getChildFile ("short.wav")).frames, 1000);
}

TEST_F (BatchTest, ExistingFilesAndSourcesAreNeverWritten)
{
    // Two sources with one base name, into a folder holding that name already,
    // twice; then a source into its own folder with its own extension.
    const auto wav = source ("take.wav", 2000);
    const auto flac = source ("take.flac", 3000);
    const auto earlier = destination.getChildFile ("take.wav");
    ASSERT_TRUE (earlier.replaceWithText ("an earlier file"));

    const auto sourcesBefore = hashFolder (sources.folder);

    for (int run = 0; run < 2; ++run)
    {
        const auto before = hashFolder (destination.folder);

        batch.list ({ wav, flac });
        batch.start (destination.folder, wav16);
        ASSERT_TRUE (batch.waitUntilFinished());

        const auto after = hashFolder (destination.folder);

        for (const auto& [name, hash] : before)
            EXPECT_EQ (after.at (name), hash) << name.toStdString();
    }

    EXPECT_EQ (earlier.loadFileAsString(), "an earlier file");
    EXPECT_EQ (probe (destination.getChildFile ("take (1).wav")).frames, 2000);
    EXPECT_EQ (probe (destination.getChildFile ("take (2).wav")).frames, 3000);
    EXPECT_EQ (probe (destination.getChildFile ("take (3).wav")).frames, 2000);
    EXPECT_EQ (probe (destination.getChildFile ("take (4).wav")).frames, 3000);

    batch.list ({ wav });
    batch.start (sources.folder, wav16);
    ASSERT_TRUE (batch.waitUntilFinished());

    const auto sourcesAfter = hashFolder (sources.folder);

    for (const auto& [name, hash] : sourcesBefore)
        EXPECT_EQ (sourcesAfter.at (name), hash) << name.toStdString();

    EXPECT_TRUE (decodeStereo (sources.getChildFile ("take (1).wav")) == decodeStereo (wav));
}

TEST_F (BatchTest, AnUnwritableDestinationWritesNothingAndTheBatchEnds)
{
    const auto file = source ("song.wav", 1000);
    const auto notAFolder = destination.getChildFile ("plain file");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    const auto readOnly = destination.getChildFile ("read only");
    ASSERT_TRUE (readOnly.createDirectory());
    ASSERT_TRUE (readOnly.setReadOnly (true, false));

    const auto before = hashFolder (destination.folder);
    const auto sourcesBefore = hashFolder (sources.folder);

    for (const auto& folder : { notAFolder, destination.getChildFile ("missing"), readOnly })
    {
        for (auto choice : { wav16, flacHigh, ogg320 })
        {
            batch.list ({ file, file });
            batch.start (folder, choice);
            ASSERT_TRUE (batch.waitUntilFinished());
            EXPECT_TRUE (batch.model->isEmpty());
        }
    }

    // Nothing written anywhere; a user whom permissions do not stop may have
    // written into the read-only folder.
    auto after = hashFolder (destination.folder);

    if (getuid() == 0)
        for (auto it = after.begin(); it != after.end();)
            it = it->first.startsWith ("./read only/") ? after.erase (it) : std::next (it);

    EXPECT_EQ (after, before);

    EXPECT_EQ (hashFolder (sources.folder), sourcesBefore);
    readOnly.setReadOnly (false, false);
}

TEST_F (BatchTest, FilesThatCannotBeReadOrWrittenAreSkipped)
{
    const auto garbage = sources.getChildFile ("garbage.wav");
    ASSERT_TRUE (garbage.replaceWithText ("not audio at all"));
    const auto missing = sources.getChildFile ("missing.wav");
    const auto tooFast = source ("too fast.wav", 1000, 384000);
    const auto good = source ("good.wav", 1000);

    batch.list ({ garbage, missing, tooFast, good });
    batch.start (destination.folder, ogg192);
    ASSERT_TRUE (batch.waitUntilFinished());

    EXPECT_FALSE (destination.getChildFile ("garbage.ogg").exists());
    EXPECT_FALSE (destination.getChildFile ("missing.ogg").exists());
    EXPECT_FALSE (destination.getChildFile ("too fast.ogg").exists()) << "Vorbis refuses 384 kHz: no file is left";
    EXPECT_EQ (probe (destination.getChildFile ("good.ogg")).frames, 1000);
    EXPECT_TRUE (batch.model->isEmpty());
}

TEST_F (BatchTest, WithoutTheEncoderAnMp3BatchWritesNothing)
{
    batch.converter.lameFormat = nullptr;
    batch.list ({ source ("song.wav", 1000) });
    batch.start (destination.folder, mp3Cbr192);
    ASSERT_TRUE (batch.waitUntilFinished());

    EXPECT_TRUE (hashFolder (destination.folder).empty());
    EXPECT_TRUE (batch.model->isEmpty());
}

//==============================================================================
class EngineDestroyedMidBatch : public testing::TestWithParam<int> {};

// Quitting deletes the engine: its output so far is a valid, shorter file.
TEST_P (EngineDestroyedMidBatch, CompletesTheOutputWithTheFramesWrittenSoFar)
{
    const TemporaryFolder sources, destination;
    const auto totalFrames = 40 * 65536;
    const auto file = makeSource (sources.getChildFile ("long.wav"), totalFrames, 44100, 2, 16);
    const auto choice = GetParam();

    Batch batch;
    auto engine = std::make_unique<Converter>();
    batch.list ({ file });

    if (choice >= mp3Cbr128 && choice <= mp3Cbr320 && engine->lameFormat == nullptr)
        GTEST_SKIP() << "no MP3 encoder";

    engine->startBatch (batch.model.get(), destination.folder, choice);
    ASSERT_TRUE (pumpUntil ([&] { return engine->position >= 3 * 65536; }, 30000));
    engine = nullptr;

    const auto outputs = hashFolder (destination.folder);
    ASSERT_EQ (outputs.size(), 1u);

    const auto output = destination.getChildFile (outputs.begin()->first);
    const auto info = probe (output);
    EXPECT_EQ (info.channels, 2);
    EXPECT_GE (info.frames, 3 * 65536);
    EXPECT_LT (info.frames, totalFrames);

    // soxi estimates an MP3's length from its bit rate.
    const auto written = decodeStereo (output);
    EXPECT_NEAR ((double) written.size(), (double) info.frames * 2, choice == mp3Cbr128 ? 2 * 1152 * 2 : 0) << "the whole file decodes";

    if (choice == wav16 || choice == flacHigh || choice == aiff16)
    {
        auto expected = decodeStereo (file);
        expected.resize (written.size());
        EXPECT_TRUE (written == expected);
        EXPECT_EQ (runCommand ("flac -t -s " + quoted (output.getFullPathName())).exitCode == 0, choice == flacHigh);
    }
}

INSTANTIATE_TEST_SUITE_P (Outputs, EngineDestroyedMidBatch, testing::Values (wav16, aiff16, flacHigh, ogg128, mp3Cbr128));
