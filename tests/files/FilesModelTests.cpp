/*
 * Tests the files model: which dropped paths it lists and in what order, how it reads each
 * format's properties, how it marks files it cannot read and moves on, and how often it broadcasts
 * while reading. It also tests how a removal keeps the place reading has reached, and how the
 * engine's outcomes find their entries. The fixture counts broadcasts with a change listener, and
 * the tests that read wait with qentest::waitUntilRead.
 */
#include "support/FilesTestSupport.h"
#include "support/TestRegistry.h"

namespace
{
    class FilesModelTest : public testing::Test
    {
    protected:
        // Removed in the destructor body, which runs before any member is destroyed. changes, the
        // last member declared, is destroyed before model, so it must no longer be registered by
        // then.
        ~FilesModelTest() override { model.removeChangeListener (&changes); }

        void SetUp() override { model.addChangeListener (&changes); }

        juce::StringArray listedPaths() { return qentest::listedPaths (model); }

        qentest::TemporaryFolder folder;
        qentest::TestRegistry registry { qentest::Helper::none };
        FilesModel model { registry };
        qentest::ChangeCounter changes;
    };
}

//==============================================================================
TEST_F (FilesModelTest, ListsOnlyAcceptedExtensionsInTheOrderGiven)
{
    // None of these paths exist; only the listing is checked. Left out are song, which has no
    // extension, e.opus, f.wav.txt, whose extension is .txt, and .wav. folder.flac/ is listed
    // without its slash.
    const juce::StringArray paths {
        "/music/song.wav",
        "/music/song.WAV",
        "/music/song",
        "/music/take.aif",
        "/music/take.bwf",
        "/music/a.flac",
        "/music/b.ogg",
        "/music/c.mp3",
        "/music/d.aiff",
        "/music/e.opus",
        "/music/f.wav.txt",
        "/music/folder.flac/",
        "/music/.wav",
        "/music/g.Mp3",
    };

    model.addFiles (paths);
    ASSERT_TRUE (qentest::waitUntilRead (model));

    // A path that is no folder counts by its extension alone, in any case, even
    // with a trailing slash; a name that is all extension is a hidden file.
    EXPECT_EQ (listedPaths().joinIntoString ("|"), "/music/song.wav|/music/song.WAV|/music/take.aif|/music/take.bwf|/music/a.flac|"
                                                   "/music/b.ogg|/music/c.mp3|/music/d.aiff|/music/folder.flac|/music/g.Mp3");
}

TEST_F (FilesModelTest, ListsEachPathOnce)
{
    // Repeats within a drop and across drops are listed once, at their first place. X.wav is kept
    // beside x.wav, so paths are compared with case.
    model.addFiles ({ "/a/x.wav", "/a/y.wav", "/a/x.wav" });
    model.addFiles ({ "/a/y.wav", "/a/z.wav", "/a/X.wav" });
    ASSERT_TRUE (qentest::waitUntilRead (model));

    EXPECT_EQ (listedPaths().joinIntoString ("|"), "/a/x.wav|/a/y.wav|/a/z.wav|/a/X.wav");
}

TEST_F (FilesModelTest, AnEmptyDropStillRunsTheThreadAndBroadcasts)
{
    EXPECT_FALSE (model.isReading());

    // An empty drop lists nothing, yet reading still starts and ends.
    model.addFiles ({});

    // The broadcast of the drop and the one of the step that finds nothing may
    // be coalesced into one callback.
    EXPECT_TRUE (qentest::pumpUntil ([this] { return changes.count > 0 && ! model.isReading(); }, 5000));
    EXPECT_TRUE (model.isEmpty());
    EXPECT_EQ (model.getReadingProgress(), 1.0f);

    // A drop that holds only a rejected extension broadcasts again, so the count has to pass 1.
    model.addFiles ({ "/a/song.txt" });
    EXPECT_TRUE (qentest::pumpUntil ([this] { return changes.count > 1 && ! model.isReading(); }, 5000));
}

TEST_F (FilesModelTest, OutOfRangeIndicesGiveEmptyTexts)
{
    // a.wav is never made, so the single entry ends unreadable, and -1, 1 and 1000 all fall
    // outside a list of one.
    model.addFiles ({ folder.getChildFile ("a.wav").getFullPathName() });
    ASSERT_TRUE (qentest::waitUntilRead (model));

    for (const auto index : { -1, 1, 1000 })
    {
        EXPECT_EQ (model.getFileTypeStringAt (index), "") << index;
        EXPECT_EQ (model.getSampleRateStringAt (index), "") << index;
        EXPECT_EQ (model.getEntry (index).file, juce::File()) << index;
    }
}

//==============================================================================
TEST_F (FilesModelTest, ReadsEveryFormatAsSoxiDoes)
{
    struct Case
    {
        const char* name;
        int rate, channels;
        const char* encoding;
        int type;
        unsigned int depth;
    };

    // Lossy formats have no stored depth: the decoders report their own.
    const Case cases[] = {
        { "pcm8.wav", 11025, 1, "-b 8", InputType::wav, 8 },
        { "pcm16.wav", 44100, 2, "-b 16", InputType::wav, 16 },
        { "pcm24.wav", 96000, 1, "-b 24", InputType::wav, 24 },
        { "float.wav", 48000, 2, "-b 32 -e floating-point", InputType::wav, 32 },
        { "pcm16.bwf", 22050, 2, "-b 16 -t wav", InputType::wav, 16 },
        { "pcm16.aiff", 32000, 1, "-b 16", InputType::aiff, 16 },
        { "pcm24.aif", 88200, 2, "-b 24", InputType::aiff, 24 },
        { "pcm8.aiff", 8000, 2, "-b 8", InputType::aiff, 8 },
        { "pcm16.flac", 44100, 1, "-b 16", InputType::flac, 16 },
        { "pcm24.flac", 192000, 2, "-b 24", InputType::flac, 24 },
        { "mono.mp3", 32000, 1, "", InputType::mp3, 32 },
        { "stereo.mp3", 48000, 2, "", InputType::mp3, 32 },
        { "mono.ogg", 16000, 1, "", InputType::ogg, 16 },
        { "stereo.ogg", 44100, 2, "", InputType::ogg, 16 },
        { "ZOOM0001.WAV", 48000, 2, "-b 24", InputType::wav, 24 },
        { "Take.Flac", 48000, 1, "-b 16", InputType::flac, 16 },
        { "DSC_0042.MP3", 44100, 2, "", InputType::mp3, 32 },
        { "LOOP.AIF", 44100, 2, "-b 16", InputType::aiff, 16 },
    };

    // Each case is a 1.5 s tone in its format. The names in capitals check that extensions match
    // in any case, and pcm16.bwf is WAV data under the .bwf extension.
    juce::StringArray paths;

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (qentest::makeTone (file, c.rate, c.channels, 1.5, c.encoding)) << c.name;
        paths.add (file.getFullPathName());
    }

    model.addFiles (paths);
    ASSERT_TRUE (qentest::waitUntilRead (model));
    ASSERT_EQ (model.size(), (int) std::size (cases));

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const auto& c = cases[i];
        const auto entry = model.getEntry (i);
        const auto soxi = qentest::readWithSoxi (entry.file);

        EXPECT_EQ (entry.state, FileEntry::read) << c.name;
        EXPECT_EQ (entry.type, c.type) << c.name;
        EXPECT_EQ (entry.sampleRate, soxi.sampleRate) << c.name;
        // Where soxi reports no bits, the table's depth is expected instead: 32 for MP3 and 16 for
        // Ogg.
        EXPECT_EQ (entry.bitDepth, soxi.bits > 0 ? (unsigned int) soxi.bits : c.depth) << c.name;
        EXPECT_EQ (model.getSampleRateStringAt (i), FilesModel::getSampleRateString (soxi.sampleRate)) << c.name;

        // The MP3 decoder and soxi count the encoder's padding differently; both round to the same tenth.
        const auto lossy = c.type == InputType::mp3;
        const auto expectedLength = lossy ? "1.5s" : FilesModel::getLengthString (soxi.samples, soxi.sampleRate);
        EXPECT_EQ (entry.length, expectedLength) << c.name;
    }
}

TEST_F (FilesModelTest, UnreadableFilesAreMarkedAndReadingMovesOn)
{
    const auto wav = folder.getChildFile ("good.wav");
    ASSERT_TRUE (qentest::makeTone (wav, 44100, 2, 0.5, "-b 16"));

    juce::MemoryBlock wavBytes;
    ASSERT_TRUE (wav.loadFileAsData (wavBytes));

    struct Case
    {
        const char* name;
        std::function<bool (const juce::File&)> make;
        int type;
    };

    // None of these files can be decoded: empty files, a 20-byte WAV header with no data, text
    // under an audio extension, WAV data under an AIFF or FLAC extension, a pipe, and a file that
    // is never made. Each keeps the type of its extension.
    const Case cases[] = {
        { "empty.mp3", [] (const juce::File& f) { return f.create().wasOk(); }, InputType::mp3 },
        { "empty.wav", [] (const juce::File& f) { return f.create().wasOk(); }, InputType::wav },
        { "header.wav", [&] (const juce::File& f) { return f.replaceWithData (wavBytes.getData(), 20); }, InputType::wav },
        { "noise.flac", [] (const juce::File& f) { return f.replaceWithText (juce::String::repeatedString ("not audio ", 500)); }, InputType::flac },
        { "NOISE.FLAC", [] (const juce::File& f) { return f.replaceWithText (juce::String::repeatedString ("not audio ", 500)); }, InputType::flac },
        { "text.ogg", [] (const juce::File& f) { return f.replaceWithText ("OggS but nothing more"); }, InputType::ogg },
        { "wave.aiff", [&] (const juce::File& f) { return wav.copyFileTo (f); }, InputType::aiff },
        { "wave.flac", [&] (const juce::File& f) { return wav.copyFileTo (f); }, InputType::flac },
        { "fifo.wav", [] (const juce::File& f) { return qentest::makeFifo (f); }, InputType::wav },
        { "missing.aif", [] (const juce::File&) { return true; }, InputType::aiff },
    };

    juce::StringArray paths;

    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.make (folder.getChildFile (c.name))) << c.name;
        paths.add (folder.getChildFile (c.name).getFullPathName());
    }

    // The good WAV comes after every bad case, so its being read shows that no bad case stopped
    // the reading. If the wait fails, the message says how many entries were read.
    paths.add (wav.getFullPathName());
    model.addFiles (paths);

    ASSERT_TRUE (qentest::waitUntilRead (model, 20000)) << "reading stopped after " << qentest::countRead (model.getEntries());

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const auto entry = model.getEntry (i);
        EXPECT_EQ (entry.state, FileEntry::unreadable) << cases[i].name;
        EXPECT_EQ (entry.type, cases[i].type) << cases[i].name;
        EXPECT_EQ (entry.length, "-") << cases[i].name;
        EXPECT_EQ (model.getSampleRateStringAt (i), "-") << cases[i].name;
        EXPECT_EQ (model.getFileTypeStringAt (i), registry.getTypeName (cases[i].type)) << cases[i].name;
    }

    // std::size (cases) is 10, the good WAV's index.
    const auto last = model.getEntry ((int) std::size (cases));
    EXPECT_EQ (last.state, FileEntry::read);
    EXPECT_EQ (last.length, "0.5s");
}

TEST_F (FilesModelTest, ReadingBroadcastsAtMostEveryFortyMillisecondsAndLastWhenFinished)
{
    // What each broadcast finds: how many entries are read, of how many, and whether reading is finished.
    struct Progress : public juce::ChangeListener
    {
        explicit Progress (FilesModel& m) : model (m) {}

        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            const auto entries = model.getEntries();
            seen.push_back ({ qentest::countRead (entries), (int) entries.size() });
            finished.push_back (model.isReadingFinished());
        }

        FilesModel& model;
        std::vector<std::pair<int, int>> seen;
        std::vector<bool> finished;
    };

    // 400 copies of one 0.1 s FLAC tone give many steps to read, so several 40 ms intervals can
    // pass.
    constexpr int numFiles = 400;
    const auto tone = folder.getChildFile ("tone.flac");
    ASSERT_TRUE (qentest::makeTone (tone, 8000, 1, 0.1, "-b 16"));

    juce::StringArray paths;

    for (int i = 0; i < numFiles; ++i)
    {
        const auto copy = folder.getChildFile ("copy" + juce::String (i) + ".flac");
        ASSERT_TRUE (tone.copyFileTo (copy));
        paths.add (copy.getFullPathName());
    }

    Progress progress (model);
    model.addChangeListener (&progress);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    model.addFiles (paths);

    // Pumps until a broadcast finds reading finished. That broadcast is the last one recorded, so
    // seen.back() is what it saw.
    const auto finished = qentest::pumpUntil ([&] { return ! progress.finished.empty() && progress.finished.back(); }, 30000);
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    model.removeChangeListener (&progress);
    ASSERT_TRUE (finished);

    // The drop's message, one per interval at most, and the one after the last step.
    EXPECT_LE ((double) progress.seen.size(), elapsed / 40.0 + 3.0) << elapsed << " ms";
    EXPECT_EQ (progress.seen.back(), std::make_pair (numFiles, numFiles));

    // A reading long enough is seen half done.
    if (elapsed > 200.0)
    {
        EXPECT_TRUE (std::any_of (progress.seen.begin(), progress.seen.end(), [] (auto p) { return p.first > 0 && p.first < numFiles; }))
            << elapsed << " ms";
    }
}

TEST_F (FilesModelTest, FilesAddedAfterReadingFinishedAreReadToo)
{
    // Each round waits until reading has finished before the next drop, so every drop after the
    // first lands on a finished reading. Round 2's file, at 24000 Hz, is entry 2.
    for (int round = 0; round < 3; ++round)
    {
        const auto file = folder.getChildFile ("round" + juce::String (round) + ".wav");
        ASSERT_TRUE (qentest::makeTone (file, 8000 * (round + 1), 1, 0.1, "-b 16"));

        model.addFiles ({ file.getFullPathName() });
        ASSERT_TRUE (qentest::waitUntilRead (model, 10000)) << round;
        EXPECT_EQ (model.getEntry (round).sampleRate, 8000.0 * (round + 1));
    }
}

//==============================================================================
TEST_F (FilesModelTest, RemovalKeepsNextToReadOnTheSameEntry)
{
    struct Case
    {
        int count, nextToRead, removed, nextToReadAfter;
    };

    // Traced: in { 4, 2, 0, 1 }, removing entry 0 moves the next to read from 2 to 1, giving
    // progress 1 / 3. In { 4, 2, 2, 2 }, entry 3 slides into index 2 and progress is 2 / 3. In {
    // 3, 3, 1, 2 }, 2 of the 2 entries left are read, giving 1.0.
    const Case cases[] = {
        { 3, 3, 1, 2 }, // all read: stays at the end
        { 3, 3, 2, 2 },
        { 4, 2, 0, 1 }, // below: follows its entry down
        { 4, 2, 2, 2 }, // at: the next waiting entry moves up to it
        { 4, 2, 3, 2 }, // above
        { 4, 0, 0, 0 },
        { 2, 1, 5, 1 }, // out of range: nothing removed
        { 2, 1, -1, 1 },
    };

    for (const auto& c : cases)
    {
        // Entries before nextToRead are marked unreadable and the rest waiting, so nextToRead is
        // the point reading has reached.
        std::vector<FileEntry> files ((size_t) c.count);

        for (int i = 0; i < c.count; ++i)
        {
            files[(size_t) i].file = folder.getChildFile (juce::String (i) + ".wav");
            files[(size_t) i].state = i < c.nextToRead ? FileEntry::unreadable : FileEntry::waiting;
        }

        // setEntries replaces the whole list, so each case starts afresh on the same model.
        model.setEntries (files);
        model.removeEntry (c.removed);

        // The reading progress is the share of entries before the next to read.
        const auto removedOne = juce::isPositiveAndBelow (c.removed, c.count);
        const auto left = removedOne ? c.count - 1 : c.count;
        EXPECT_EQ (model.size(), left);
        EXPECT_FLOAT_EQ (model.getReadingProgress(), left == 0 ? 1.0f : (float) c.nextToReadAfter / (float) left)
            << c.count << " " << c.nextToRead << " " << c.removed;
        EXPECT_TRUE (qentest::holdsReadingInvariant (model));

        // In the out-of-range cases that name was never listed, so this line only checks the
        // in-range cases.
        EXPECT_FALSE (listedPaths().contains (folder.getChildFile (juce::String (c.removed) + ".wav").getFullPathName()));
    }

    model.clear();
    EXPECT_TRUE (model.isEmpty());
    EXPECT_EQ (model.getReadingProgress(), 1.0f);
    EXPECT_TRUE (model.isReadingFinished());
}

//==============================================================================
// The engine records outcomes by the index it opened an entry at; where the list
// has changed since (a removal while a batch was cancelled), by the entry's file.
TEST_F (FilesModelTest, OutcomesFindTheirEntryByIndexOrByFile)
{
    std::vector<FileEntry> files (4);

    for (int i = 0; i < 4; ++i)
        files[(size_t) i] = qentest::listedEntry (folder.getChildFile (juce::String (i) + ".wav"), 0, "1.0s", 16, 44100.0);

    model.setEntries (files);

    model.markFailed (1, files[1].file, "The disk is full");
    // Index 3 holds 3.wav, not 0.wav, so the outcome falls back to the file and marks entry 0;
    // entry 3 stays unconverted.
    model.markConverted (3, files[0].file);
    // No entry holds this file, so nothing is marked.
    model.markFailed (0, folder.getChildFile ("not listed.wav"), "ignored");
    model.markConverted (2, files[2].file);

    EXPECT_EQ (model.getEntry (1).failure, "The disk is full");
    EXPECT_TRUE (model.getEntry (0).converted);
    EXPECT_TRUE (model.getEntry (2).converted);
    EXPECT_FALSE (model.getEntry (3).converted);

    // Entries 0 and 2 are removed. 1.wav and 3.wav slide to indices 0 and 1, which the marks below
    // use.
    model.removeConverted();
    EXPECT_EQ (listedPaths(), juce::StringArray (files[1].file.getFullPathName(), files[3].file.getFullPathName()));
    EXPECT_TRUE (model.isReadingFinished());
    EXPECT_TRUE (qentest::holdsReadingInvariant (model));

    // A failure marked again is overwritten; a new batch forgets them all.
    model.markFailed (0, files[1].file, "Not a readable audio file");
    EXPECT_EQ (model.getEntry (0).failure, "Not a readable audio file");
    // A conversion recorded after a failure clears the failure's text.
    model.markConverted (0, files[1].file);
    EXPECT_EQ (model.getEntry (0).failure, "");

    model.markFailed (1, files[3].file, "The disk is full");
    model.clearFailures();
    EXPECT_EQ (model.getEntry (1).failure, "");
}
