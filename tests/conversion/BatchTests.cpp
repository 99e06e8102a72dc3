#include "support/ConversionTestSupport.h"

#include "output/OutputFile.h"
#include "output/OutputTable.h"

using namespace qentest;

namespace
{
    // Holds the slice that ends a batch, once, after it has lowered the flag and
    // before the thread drops the engine, until 200 ms have passed: a batch
    // started at that moment must not be lost when the thread then drops it.
    class EngineHeldAtTheEnd : public Converter
    {
    public:
        explicit EngineHeldAtTheEnd (const FormatRegistry& formats) : Converter (formats, noPacing) {}
        ~EngineHeldAtTheEnd() override { cancelBatch(); }

        int useTimeSlice() override
        {
            const auto result = runSlice();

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

    /** Runs the slices that read back the output just written, each expected to
        rest pause; how many there were.
    */
    int runReadBack (Converter& converter, int pause)
    {
        int slices = 0;

        for (; converter.isCheckingOutput() && slices < 1000; ++slices)
            EXPECT_EQ (converter.runSlice(), pause);

        return slices;
    }

    class BatchTest : public testing::Test
    {
    protected:
        juce::File source (const juce::String& name, juce::int64 frames, int rate = 44100, int channels = 2, int bits = 16)
        {
            return makeSource (sources.getChildFile (name), frames, rate, channels, bits);
        }

        /** Waits until the engine has converted part of a file of that many frames. */
        bool waitUntilInto (juce::int64 frames)
        {
            // The length is set after the position is reset: read in that order.
            return pumpUntil ([&] { return batch.converter.getFileLength() == frames && batch.converter.getFramesDone() > 0; }, 30000);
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

    EXPECT_EQ (batch.converter.runSlice(), 0);
    EXPECT_EQ (batch.converter.getFileLength(), 65537);
    EXPECT_EQ (batch.converter.runSlice(), 0);
    EXPECT_EQ (batch.converter.getFramesDone(), 65536);
    EXPECT_EQ (batch.converter.runSlice(), 0);
    EXPECT_EQ (batch.converter.getFramesDone(), 65537);
    EXPECT_TRUE (batch.converter.isCheckingOutput()) << "the output is read back before it is named";
    EXPECT_EQ (runReadBack (batch.converter, 0), 3) << "two blocks, then the comparison and the final name";
    EXPECT_EQ (batch.converter.runSlice(), -1);
    EXPECT_FALSE (batch.converter.isConverting());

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

        EXPECT_EQ (run.converter.runSlice(), 0);
        EXPECT_EQ (run.converter.getFileLength(), 0);
        EXPECT_EQ (runReadBack (run.converter, 0), 1) << "an empty output is read back in one slice";
        EXPECT_EQ (run.converter.runSlice(), 0) << "the next file is opened at once";
        EXPECT_EQ (run.converter.runSlice(), 0);
        EXPECT_EQ (runReadBack (run.converter, 0), 2);
        EXPECT_EQ (run.converter.runSlice(), -1);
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

// The window's engine rests after opening a file and after each block, to leave
// the desktop its machine; the command line's and the tests' do not.
TEST_F (BatchTest, OnlyTheWindowsEngineRestsBetweenItsSlices)
{
    const auto file = source ("two blocks.wav", 2 * Converter::blockFrames);

    for (const auto pacing : { Converter::windowPacing, Converter::noPacing })
    {
        const TemporaryFolder folder;
        Batch paced (pacing);
        paced.list ({ file });
        paced.prepare (folder.folder, wav16);

        EXPECT_EQ (paced.converter.runSlice(), pacing.afterOpening);
        EXPECT_EQ (paced.converter.runSlice(), pacing.afterBlock);
        EXPECT_EQ (paced.converter.runSlice(), pacing.afterBlock);
        EXPECT_GT (runReadBack (paced.converter, pacing.afterBlock), 0) << "reading back rests as writing does";
        EXPECT_LT (paced.converter.runSlice(), 0) << "the batch ends";
    }

    EXPECT_EQ (Converter::windowPacing.afterOpening, 150);
    EXPECT_EQ (Converter::windowPacing.afterBlock, 5);
}

TEST_F (BatchTest, AnEmptyListEndsTheBatchAtOnce)
{
    ChangeCounter changes;
    batch.model.addChangeListener (&changes);

    batch.prepare (destination.folder, wav16);
    EXPECT_EQ (batch.converter.runSlice(), -1);
    EXPECT_FALSE (batch.converter.isConverting());
    EXPECT_EQ (batch.converter.getFileIndex(), -1);
    EXPECT_TRUE (pumpUntil ([&] { return changes.count > 0; }, 2000));

    batch.model.removeChangeListener (&changes);
}

TEST_F (BatchTest, TheEndOfABatchEmptiesTheList)
{
    batch.list ({ source ("one.wav", 100), source ("two.wav", 100) });
    batch.start (destination.folder, ogg128);
    ASSERT_TRUE (batch.waitUntilFinished());

    EXPECT_TRUE (batch.model.isEmpty());
    EXPECT_TRUE (batch.model.isReadingFinished());
    EXPECT_EQ (batch.converter.getFileIndex(), 1);
    EXPECT_TRUE (destination.getChildFile ("one.ogg").existsAsFile());
    EXPECT_TRUE (destination.getChildFile ("two.ogg").existsAsFile());
}

TEST_F (BatchTest, ABatchWaitsUntilReadingHasFinished)
{
    batch.list ({ source ("late.wav", 100) });
    auto entry = batch.model.getEntry (0);
    const auto state = std::exchange (entry.state, FileEntry::waiting);
    batch.model.setEntries ({ entry });

    batch.start (destination.folder, wav16);
    pumpMessages (400);
    EXPECT_EQ (batch.converter.getFileIndex(), -1);
    EXPECT_FALSE (destination.getChildFile ("late.wav").exists());

    entry.state = state;
    batch.model.setEntries ({ entry });

    ASSERT_TRUE (batch.waitUntilFinished());
    EXPECT_EQ (probe (destination.getChildFile ("late.wav")).frames, 100);
}

TEST_F (BatchTest, ABatchStartedAsThePreviousOneEndsRuns)
{
    EngineHeldAtTheEnd engine (batch.registry);
    batch.list ({ source ("first.wav", 100) });
    engine.startBatch (batch.model, destination.folder, wav16);
    ASSERT_TRUE (engine.reachedEnd.wait (30000));
    ASSERT_FALSE (engine.isConverting());

    batch.list ({ source ("second.wav", 100) });
    engine.startBatch (batch.model, destination.folder, wav16);

    EXPECT_TRUE (pumpUntil ([&] { return ! engine.isConverting(); }, 30000)) << "the second batch was lost";
    EXPECT_EQ (probe (destination.getChildFile ("second.wav")).frames, 100);
}

// Cancel pauses: the interrupted output waits under its hidden partial name,
// and the next batch completes it into the folder and output it was begun
// with, bit for bit; its entry then leaves the list, so it is not converted
// again with the rest of the list.
TEST_F (BatchTest, ACancelledOutputIsCompletedByTheNextBatchInItsFirstFolder)
{
    const auto longFile = source ("long.wav", 30 * 65536);
    const auto shortFile = source ("short.wav", 1000);
    const TemporaryFolder second;

    batch.list ({ longFile, shortFile });
    batch.start (destination.folder, flacLow);
    ASSERT_TRUE (waitUntilInto (30 * 65536));
    batch.cancel();

    EXPECT_FALSE (batch.converter.isConverting());
    EXPECT_LT (batch.converter.getFramesDone(), batch.converter.getFileLength());
    EXPECT_EQ (batch.model.size(), 2);

    const auto paused = namesIn (destination.folder);
    ASSERT_EQ (paused.size(), 1) << paused.joinIntoString (", ");
    EXPECT_TRUE (OutputFile::isPartialName (paused[0])) << "nothing under a final name while paused";

    batch.start (second.folder, wav24);
    ASSERT_TRUE (batch.waitUntilFinished (60000));

    const auto interrupted = destination.getChildFile ("long.flac");
    EXPECT_EQ (namesIn (destination.folder), juce::StringArray ("long.flac"));
    EXPECT_EQ (probe (interrupted).frames, 30 * 65536);
    EXPECT_TRUE (decodeStereo (interrupted) == decodeStereo (longFile));

    EXPECT_EQ (namesIn (second.folder), juce::StringArray ("short.wav"));
    EXPECT_EQ (probe (second.getChildFile ("short.wav")).frames, 1000);
    EXPECT_TRUE (batch.model.isEmpty());
}

// At Cancel the converted entries leave the list: a new batch into the same
// folder converts each file once.
TEST_F (BatchTest, ACancelThenABatchIntoTheSameFolderConvertsNothingTwice)
{
    const auto first = source ("first.wav", 1000);
    const auto middle = source ("middle.wav", 30 * 65536);
    const auto last = source ("last.wav", 2000);

    batch.list ({ first, middle, last });
    batch.start (destination.folder, wav16);
    ASSERT_TRUE (waitUntilInto (30 * 65536));
    batch.cancel();

    const auto listed = listedFailures (batch.model);
    ASSERT_EQ (listed.size(), 2u);
    EXPECT_EQ (listed[0].first, middle);
    EXPECT_EQ (listed[1].first, last);

    batch.start (destination.folder, wav16);
    ASSERT_TRUE (batch.waitUntilFinished (60000));

    EXPECT_EQ (namesIn (destination.folder), juce::StringArray ({ "first.wav", "last.wav", "middle.wav" }));

    for (const auto& file : { first, middle, last })
        EXPECT_TRUE (decodeStereo (destination.getChildFile (file.getFileName())) == decodeStereo (file)) << file.getFileName();
}

// "Remove" or "Clear all" of the interrupted entry while cancelled drops the
// resume: its partial output goes, and the next batch converts the rest.
TEST_F (BatchTest, RemovingTheInterruptedEntryRemovesItsOutput)
{
    const auto longFile = source ("long.wav", 30 * 65536);
    const auto shortFile = source ("short.wav", 1000);

    for (const auto clearAll : { false, true })
    {
        const TemporaryFolder folder;
        batch.list ({ longFile, shortFile });
        batch.start (folder.folder, wav16);
        ASSERT_TRUE (waitUntilInto (30 * 65536));
        batch.cancel();
        ASSERT_EQ (namesIn (folder.folder).size(), 1);

        if (clearAll)
            batch.model.clear();
        else
            batch.model.removeEntry (0);

        EXPECT_TRUE (namesIn (folder.folder).isEmpty()) << "the partial output is gone";

        batch.start (folder.folder, wav16);
        ASSERT_TRUE (batch.waitUntilFinished (60000));
        EXPECT_EQ (namesIn (folder.folder), clearAll ? juce::StringArray() : juce::StringArray ("short.wav"));
    }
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

// Files that cannot be read or encoded stay listed with their reasons; the
// others are converted and leave the list.
TEST_F (BatchTest, UnreadableAndUnencodableFilesStayListedWithTheirReasons)
{
    const auto garbage = sources.getChildFile ("garbage.wav");
    ASSERT_TRUE (garbage.replaceWithText ("not audio at all"));
    const auto missing = sources.getChildFile ("missing.wav");
    const auto tooFast = source ("too fast.wav", 1000, 384000);
    const auto good = source ("good.wav", 1000);

    batch.list ({ garbage, missing, tooFast, good });
    batch.start (destination.folder, ogg192);
    ASSERT_TRUE (batch.waitUntilFinished());

    const std::vector<std::pair<juce::File, juce::String>> failed {
        { garbage, "Not a readable audio file" },
        { missing, "The file is missing" },
        { tooFast, "Ogg Vorbis cannot encode 384 kHz" }
    };

    EXPECT_EQ (listedFailures (batch.model), failed);
    EXPECT_EQ (namesIn (destination.folder), juce::StringArray ("good.ogg"));
    EXPECT_EQ (probe (destination.getChildFile ("good.ogg")).frames, 1000);
}

// A folder that cannot be written fails every entry, with the reason, and
// writes nothing anywhere; a new batch into another folder tries them again.
TEST_F (BatchTest, AnUnwritableFolderFailsEveryEntryAndANewBatchTriesThemAgain)
{
    const auto one = source ("one.wav", 1000);
    const auto two = source ("two.flac", 2000);
    const auto notAFolder = destination.getChildFile ("plain file");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    const auto missing = destination.getChildFile ("missing");
    const auto readOnly = destination.getChildFile ("read only");
    ASSERT_TRUE (readOnly.createDirectory());
    const ReadOnlyFolder protection (readOnly);

    if (! protection.isReadOnly())
        std::cout << "Neither a read-only mount nor the immutable attribute is allowed here: the read-only folder is left out.\n";

    std::vector<std::pair<juce::File, int>> folders { { notAFolder, ENOTDIR }, { missing, ENOENT } };

    if (protection.isReadOnly())
        folders.emplace_back (readOnly, protection.getError());

    const auto sourcesBefore = hashFolder (sources.folder);

    for (const auto& [folder, error] : folders)
    {
        SCOPED_TRACE (folder.getFileName().toStdString());
        const auto before = hashFolder (destination.folder);
        const auto reason = OutputFile::describeError (error, folder);

        batch.list ({ one, two });
        batch.start (folder, flacHigh);
        ASSERT_TRUE (batch.waitUntilFinished());
        EXPECT_EQ (listedFailures (batch.model), (std::vector<std::pair<juce::File, juce::String>> { { one, reason }, { two, reason } }));
        EXPECT_EQ (hashFolder (destination.folder), before);

        const TemporaryFolder writable;
        batch.start (writable.folder, flacHigh);
        ASSERT_TRUE (batch.waitUntilFinished());
        EXPECT_TRUE (batch.model.isEmpty());
        EXPECT_EQ (namesIn (writable.folder), juce::StringArray ({ "one.flac", "two.flac" }));
    }

    EXPECT_EQ (hashFolder (sources.folder), sourcesBefore);
}

//==============================================================================
struct Ending
{
    int choice;
    bool cancelledFirst;
};

class EngineDestroyedMidBatch : public testing::TestWithParam<Ending>
{};

// Quitting deletes the engine, in the middle of a file or after a Cancel: the
// interrupted output is removed, never finished short under its name, and
// the output completed before it stays whole.
TEST_P (EngineDestroyedMidBatch, RemovesTheInterruptedOutputAndKeepsTheCompletedOnes)
{
    const TemporaryFolder sources, destination;
    const auto first = makeSource (sources.getChildFile ("first.wav"), 5000, 44100, 2, 16);
    const auto interrupted = makeSource (sources.getChildFile ("long.wav"), 40 * 65536, 44100, 2, 16);
    const auto [choice, cancelledFirst] = GetParam();

    Batch batch;

    auto engine = std::make_unique<Converter> (batch.registry, Converter::noPacing);
    batch.list ({ first, interrupted });

    engine->startBatch (batch.model, destination.folder, choice);
    ASSERT_TRUE (pumpUntil ([&] { return engine->getFileLength() == 40 * 65536 && engine->getFramesDone() >= 3 * 65536; }, 30000));

    if (cancelledFirst)
        engine->cancelBatch();

    engine = nullptr;

    const juce::String extension = OutputTable::find (choice)->extension;
    EXPECT_EQ (namesIn (destination.folder), juce::StringArray ("first." + extension));

    // soxi estimates an MP3's length from its bit rate.
    const auto mp3 = choice >= mp3Cbr128 && choice <= mp3Cbr320;
    const auto completed = destination.getChildFile ("first." + extension);
    EXPECT_NEAR ((double) decodeStereo (completed).size(), 5000.0 * 2, mp3 ? 2 * 1152 * 2 : 0) << "the whole file decodes";
}

INSTANTIATE_TEST_SUITE_P (Outputs, EngineDestroyedMidBatch,
                          testing::Values (Ending { wav16, false }, Ending { aiff16, false }, Ending { flacHigh, false },
                                           Ending { ogg128, false }, Ending { mp3Cbr128, false },
                                           Ending { wav16, true }, Ending { flacHigh, true }));
