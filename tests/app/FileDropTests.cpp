/*
 * Exercises how MainComponent takes dragged and dropped paths. The drag sets the add-files
 * overlay's supported flag from a quick look at the paths. A drop hands the paths to filesModel,
 * which reads them on another thread, and the reading ring and file table follow that reading. The
 * fixture calls the component's handlers in a drag's order, enter before drop. Other tests cover a
 * folder too large to walk during a drag, drops during a batch, and paths opened during a batch.
 */
#include "support/ConversionTestSupport.h"
#include "support/TestRegistry.h"

#include "app/MainComponent.h"

#include <fcntl.h>
#include <unistd.h>

namespace
{
    class FileDropTest : public testing::Test
    {
    protected:
        ~FileDropTest() override
        {
            // A test may leave a batch running, so it is cancelled before the component goes away.
            main->converter.cancelBatch();
            main = nullptr;
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        }

        void drag (const juce::StringArray& paths)
        {
            main->isInterestedInFileDrag (paths);
            main->fileDragEnter (paths, 100, 300);
        }

        void drop (const juce::StringArray& paths)
        {
            drag (paths);
            main->filesDropped (paths, 100, 300);
        }

        juce::StringArray listedPaths()
        {
            juce::StringArray paths;

            for (int i = 0; i < main->filesModel.size(); ++i)
                paths.add (main->filesModel.getEntry (i).file.getFullPathName());

            return paths;
        }

        bool waitUntilRead()
        {
            return qentest::pumpUntil ([this] { return main->filesModel.isReadingFinished(); }, 10000);
        }

        qentest::TemporaryFolder folder;
        std::unique_ptr<MainComponent> main = std::make_unique<MainComponent> (qentest::findHelper (qentest::Helper::none));
    };

    /** A folder of what users drag: names in every case, near misses, hidden
        files, and folders with and without sound files inside.
    */
    class DraggedThings
    {
    public:
        DraggedThings()
        {
            // Names containing "/" create files inside folders. "x.wav" becomes a folder holding
            // notes.txt, and Quiet holds only a hidden sound file, a sound file inside a hidden
            // folder and a text file.
            for (const auto* name : { "take.wav", "ZOOM0001.WAV", "Take.Flac", "DSC_0042.MP3", "A.Aif", "take.wav.bak",
                                      "notes", ".wav", "x.wav/notes.txt", "Album/CD1/01.FLAC", "Quiet/.hidden.wav",
                                      "Quiet/.git/x.wav", "Quiet/notes.txt" })
                folder.getChildFile (name).create();

            folder.getChildFile ("Empty").createDirectory();
        }

        juce::StringArray operator() (std::initializer_list<const char*> names) const
        {
            juce::StringArray paths;

            for (const auto* name : names)
                paths.add (folder.getChildFile (name).getFullPathName());

            return paths;
        }

        const qentest::TemporaryFolder folder;
    };

    // names are relative to DraggedThings' folder, and listed is how many entries the model holds
    // after the drop.
    struct DragCase
    {
        std::initializer_list<const char*> names;
        int listed;
    };

    // The entries a drop adds; "Add files" shows exactly when that is not none.
    const DragCase dragCases[] = {
        { { "take.wav" }, 1 },
        { { "ZOOM0001.WAV" }, 1 },
        { { "Take.Flac" }, 1 },
        { { "DSC_0042.MP3" }, 1 },
        { { "A.Aif" }, 1 },
        { { "missing.WAV" }, 1 },
        { { "take.wav.bak" }, 0 },
        { { "notes" }, 0 },
        { { ".wav" }, 0 },
        { { "x.wav" }, 0 },
        { { "x.wav/notes.txt" }, 0 },
        { { "Album" }, 1 },
        { { "Quiet" }, 0 },
        { { "Empty" }, 0 },
        { { "notes", "x.wav", "ZOOM0001.WAV" }, 1 },
        { { "Album", "Quiet", "take.wav", "Take.Flac" }, 3 },
        { {}, 0 },
    };
}

TEST_F (FileDropTest, TheDragShowsAddFilesExactlyWhenTheDropAddsSomething)
{
    const DraggedThings things;

    for (const auto& c : dragCases)
    {
        const auto paths = things (c.names);
        // supported is first set to the opposite of the expected answer, so the check below proves
        // that isInterestedInFileDrag set it.
        main->addFilesOverlay.supported = c.listed == 0;
        // The component takes an interest in every drag, even one that will add nothing.
        EXPECT_TRUE (main->isInterestedInFileDrag (paths)) << paths.joinIntoString (" ");
        EXPECT_EQ (main->addFilesOverlay.supported, c.listed > 0) << paths.joinIntoString (" ");

        // Given to the list even so, the paths of a drag that shows "Not supported" add nothing.
        main->filesDropped (paths, 100, 300);

        if (c.listed == 0)
            main->filesModel.addFiles (paths);

        ASSERT_TRUE (waitUntilRead()) << paths.joinIntoString (" ");
        // The cases show the rules. A missing path with a sound extension is listed, while ".wav"
        // alone, a ".bak" copy and a folder named x.wav are not. A folder adds each sound file
        // found inside it, however deep, skipping hidden files and hidden folders.
        EXPECT_EQ (main->filesModel.size(), c.listed) << paths.joinIntoString (" ");
        main->filesModel.clear();
    }
}

TEST_F (FileDropTest, TheDragStaysInstantOverAHugeFolder)
{
    // A folder of 100,000 files none of which is a sound file.
    const qentest::TemporaryFolder huge;

    // One hundred thousand empty .txt files, made with open and close directly.
    for (int i = 0; i < 100000; ++i)
    {
        const auto name = huge.getChildFile ("page " + juce::String (i) + ".txt").getFullPathName();
        ::close (::open (name.toRawUTF8(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    }

    const juce::StringArray paths { huge.folder.getFullPathName() };
    const auto start = juce::Time::getMillisecondCounterHiRes();
    main->isInterestedInFileDrag (paths);
    const auto took = juce::Time::getMillisecondCounterHiRes() - start;

    // The look into the folder is cut short: an honest "Add files".
    std::cout << "a drag over a folder of 100,000 files took " << took << " ms" << std::endl;
    EXPECT_LT (took, 50.0);
    EXPECT_TRUE (main->addFilesOverlay.supported);

    // Given the time, the whole look finds nothing, and takes that much longer.
    const auto wholeStart = juce::Time::getMillisecondCounterHiRes();
    // Given 60000.0 as its time allowance, FolderWalk::mayAddFiles looks at every name, finds no
    // sound file and returns false.
    EXPECT_FALSE (FolderWalk::mayAddFiles (main->registry, paths, 60000.0));
    std::cout << "the whole look took " << juce::Time::getMillisecondCounterHiRes() - wholeStart << " ms" << std::endl;
}

TEST_F (FileDropTest, OverlayShowsDuringADragAndGoesOnExit)
{
    // A .wav path and a .txt path both show the overlay while dragging. Exit hides it and leaves
    // the table and ring hidden, since nothing was dropped.
    for (const auto& paths : { juce::StringArray { "/a.wav" }, juce::StringArray { "/a.txt" } })
    {
        drag (paths);
        EXPECT_TRUE (main->addFilesOverlay.isVisible());

        main->fileDragExit (paths);
        EXPECT_FALSE (main->addFilesOverlay.isVisible());
        EXPECT_FALSE (main->fileTable.isVisible());
        EXPECT_FALSE (main->percentDone.isVisible());
    }
}

TEST_F (FileDropTest, SupportedDropShowsTableAndReadingRing)
{
    // The path does not exist, yet its .wav name alone is enough for it to be accepted and for
    // reading to start.
    drop ({ "/nowhere/a.wav" });

    EXPECT_FALSE (main->addFilesOverlay.isVisible());
    EXPECT_TRUE (main->fileTable.isVisible());
    EXPECT_TRUE (main->percentDone.isVisible());
    EXPECT_TRUE (main->percentDone.isTimerRunning());
    EXPECT_EQ (main->percentDone.getTimerInterval(), 40);
}

TEST_F (FileDropTest, UnsupportedDropChangesNothing)
{
    // Neither the .txt path nor the .wav.bak path is accepted, so the drop leaves the empty view
    // as it was.
    drop ({ "/nowhere/a.txt", "/nowhere/b.wav.bak" });

    EXPECT_FALSE (main->addFilesOverlay.isVisible());
    EXPECT_FALSE (main->fileTable.isVisible());
    EXPECT_FALSE (main->percentDone.isVisible());
    EXPECT_EQ (main->filesModel.size(), 0);
}

TEST_F (FileDropTest, WhileConvertingNoOverlayAndDropIgnored)
{
    // A batch of a long file, which runs for seconds.
    const auto source = qentest::makeSource (folder.getChildFile ("long.wav"), 30 * 44100, 44100, 2, 16);
    // The long source is listed and read first, so the model holds exactly one entry when the
    // batch starts.
    main->filesModel.addFiles ({ source.getFullPathName() });
    ASSERT_TRUE (qentest::pumpUntil ([this] { return main->filesModel.isReadingFinished(); }, 5000));
    main->startBatch (folder.folder);
    ASSERT_TRUE (main->converter.isConverting());

    drag ({ "/nowhere/a.wav" });
    EXPECT_FALSE (main->addFilesOverlay.isVisible());

    main->filesDropped ({ "/nowhere/a.wav" }, 10, 10);
    EXPECT_FALSE (main->fileTable.isVisible());
    EXPECT_FALSE (main->percentDone.isVisible());
    // Still only the batch's one entry: the dropped path was not added.
    EXPECT_EQ (main->filesModel.size(), 1);
    EXPECT_TRUE (main->converter.isConverting()) << "the batch outlasts the test";

    main->fileDragExit ({ "/nowhere/a.wav" });
    EXPECT_FALSE (main->addFilesOverlay.isVisible());
}

TEST_F (FileDropTest, EachSupportedDropShowsTheRingAgain)
{
    for (int round = 0; round < 3; ++round)
    {
        drop ({ "/nowhere/" + juce::String (round) + ".wav" });
        EXPECT_TRUE (main->percentDone.isVisible()) << round;
        EXPECT_TRUE (main->percentDone.isTimerRunning()) << round;

        // Nothing is read from a missing file: the list empties or finishes and the ring hides.
        EXPECT_TRUE (qentest::pumpUntil ([this] { return ! main->percentDone.isVisible(); }, 5000)) << round;
        EXPECT_FALSE (main->percentDone.isTimerRunning()) << round;
    }

    EXPECT_TRUE (main->fileTable.isVisible());
}

TEST_F (FileDropTest, ReadingProgressCountsReadFilesAndIsDoneWhenEmpty)
{
    struct Case
    {
        int entries, read;
        float expected;
    };

    // Progress is read entries over all entries, so 1 of 4 gives 0.25, and an empty list counts as
    // done at 1.0.
    const Case cases[] = {
        { 0, 0, 1.0f },
        { 4, 0, 0.0f },
        { 4, 1, 0.25f },
        { 4, 4, 1.0f },
    };

    auto& model = main->filesModel;

    for (const auto& c : cases)
    {
        // Default-constructed entries are unread; the first c.read of them are marked read.
        std::vector<FileEntry> entries ((size_t) c.entries);

        for (int i = 0; i < c.read; ++i)
            entries[(size_t) i].state = FileEntry::read;

        model.setEntries (entries);
        EXPECT_FLOAT_EQ (main->percentDone.getProgress(), c.expected) << c.read << " of " << c.entries;
    }

    model.setEntries ({});
}

TEST_F (FileDropTest, PathsOpenedDuringABatchAreListedWhenItEnds)
{
    const DraggedThings things;

    // openPaths filters like a drop: "notes" is left out and only ZOOM0001.WAV is listed.
    main->openPaths (things ({ "notes", "ZOOM0001.WAV" }));
    ASSERT_TRUE (waitUntilRead());
    EXPECT_EQ (listedPaths(), things ({ "ZOOM0001.WAV" }));
    EXPECT_TRUE (main->fileTable.isVisible());

    // A batch of twenty short files, which runs for seconds: the engine rests
    // between files.
    main->filesModel.clear();
    juce::StringArray sources;

    for (int i = 0; i < 20; ++i)
        sources.add (qentest::makeSource (folder.getChildFile ("short " + juce::String (i) + ".wav"), 4410, 44100, 2, 16)
                         .getFullPathName());

    main->openPaths (sources);
    ASSERT_TRUE (waitUntilRead());
    const auto destination = folder.getChildFile ("out");
    ASSERT_TRUE (destination.createDirectory());
    main->startBatch (destination);
    ASSERT_TRUE (main->converter.isConverting());

    main->openPaths (things ({ "Album", "take.wav" }));
    main->openPaths (things ({ "Take.Flac" }));
    qentest::pumpMessages (300);
    ASSERT_TRUE (main->converter.isConverting()) << "the batch ended before the test could look";
    // Paths opened during the batch wait. The list has not grown past the batch's twenty files,
    // and it may have shrunk as files converted.
    EXPECT_LE (main->filesModel.size(), sources.size()) << "paths were listed during the batch";

    // The files not converted when the batch stops stay, and the paths that
    // came meanwhile follow them.
    main->converter.cancelBatch();
    const auto added = things ({ "Album/CD1/01.FLAC", "take.wav", "Take.Flac" });
    // Take.Flac was opened last, so its arrival marks the end of the queued openings. Album
    // expands to its one file, Album/CD1/01.FLAC.
    EXPECT_TRUE (qentest::pumpUntil ([&] { return main->filesModel.isReadingFinished() && listedPaths().contains (added[2]); }, 5000));

    const auto listed = listedPaths();
    const auto remaining = listed.size() - added.size();
    ASSERT_GE (remaining, 1) << "the interrupted file stays";
    // The remaining sources are the last ones, kept in their order. For example, with 11 listed
    // and 3 added, the expected list is the last 8 sources followed by the added paths.
    juce::StringArray expected (sources.strings.end() - remaining, remaining);
    expected.addArray (added);
    EXPECT_EQ (listed, expected) << listed.joinIntoString (" | ");
}
