/*
 * Tests dropping a folder tree onto the file list. The fixture builds a tree with hidden entries,
 * a named pipe, broken, looping and outside links and a hard link. The tests then check which
 * files the model lists, under which folder and in what order. They also check how a Converter or
 * Batch mirrors that tree into a destination, including name clashes and a folder that cannot be
 * made. HeldModel parks its reading thread on an event, so a test can act before the walk's first
 * step. FolderWalk is also driven directly, to show that a step handed out before clear is
 * refused.
 */
#include "support/FilesTestSupport.h"
#include "support/TestRegistry.h"

#include "support/ConversionTestSupport.h"

#include <unistd.h>

namespace
{
    /** A dropped tree with what users' folders hold:

        Album/        2 Two.WAV, 10 Ten.flac, cover.jpg, .hidden.wav, pipe.wav (a named pipe), dangling.wav (a broken link)
        Album/.git/   x.wav (in a hidden folder)
        Album/Bonus   a link to Elsewhere, outside the album: followed
        Album/CD1/    01.Flac, 02.MP3, loop (a link to Album), self (a link to CD1)
        Album/CD2/    01.wav, again.wav (a link to "2 Two.WAV"), same.wav (a hard link to CD1/01.Flac), notes.txt, empty/
        Elsewhere/    e.ogg
        loose.AIF
    */
    class FolderDropTest : public testing::Test
    {
    protected:
        // Long enough for an MP3 of a few frames that the screening takes.
        static constexpr int sourceFrames = 8820;

        void SetUp() override
        {
            // Folders come first, so the files and links below have somewhere to go;
            // createDirectory also makes missing parents such as Album.
            for (const auto* name : { "Album/.git", "Album/CD1", "Album/CD2/empty", "Elsewhere" })
                ASSERT_TRUE (root.getChildFile (name).createDirectory().wasOk()) << name;

            // Every audio source gets the same frame count, so outputs can be checked against
            // sourceFrames.
            for (const auto* name : { "Album/2 Two.WAV", "Album/10 Ten.flac", "Album/.hidden.wav", "Album/.git/x.wav",
                                      "Album/CD1/01.Flac", "Album/CD1/02.MP3", "Album/CD2/01.wav", "Elsewhere/e.ogg", "loose.AIF" })
                ASSERT_TRUE (qentest::makeSource (root.getChildFile (name), sourceFrames, 44100, 2, 16).existsAsFile()) << name;

            ASSERT_TRUE (root.getChildFile ("Album/cover.jpg").replaceWithText ("not audio"));
            ASSERT_TRUE (root.getChildFile ("Album/CD2/notes.txt").replaceWithText ("notes"));
            // A named pipe with an audio extension: opening it to read would block until a writer
            // appears, and the expected list leaves it out.
            ASSERT_TRUE (qentest::makeFifo (root.getChildFile ("Album/pipe.wav")));

            // Each pair is the link's target, then the link's path. Targets resolve from the
            // link's own folder, so ".." in CD1 is Album and "." in CD1 is CD1 itself.
            const std::pair<const char*, const char*> links[] = {
                { "../Elsewhere", "Album/Bonus" },
                { "..", "Album/CD1/loop" },
                { ".", "Album/CD1/self" },
                { "../2 Two.WAV", "Album/CD2/again.wav" },
                { "nowhere.wav", "Album/dangling.wav" },
            };

            for (const auto& [target, link] : links)
                ASSERT_EQ (::symlink (target, path (link).toRawUTF8()), 0) << link;

            // The hard link gives CD1/01.Flac a second name. The expected list holds that file
            // once, by its first path.
            ASSERT_EQ (::link (path ("Album/CD1/01.Flac").toRawUTF8(), path ("Album/CD2/same.wav").toRawUTF8()), 0);
        }

        juce::String path (const juce::String& name) const { return root.getChildFile (name).getFullPathName(); }

        /** Each entry as "path relative to the tree | folder". */
        juce::StringArray listed()
        {
            juce::StringArray entries;

            for (int i = 0; i < model.size(); ++i)
            {
                const auto entry = model.getEntry (i);
                // Paths relative to root keep the text independent of where the temporary folder
                // lies. The folder part is empty for a file dropped on its own, as with loose.AIF.
                entries.add (entry.file.getRelativePathFrom (root) + " | " + entry.folder);
            }

            return entries;
        }

        const qentest::TemporaryFolder tree;
        const juce::File root { tree.folder };
        qentest::TestRegistry registry { qentest::Helper::none };
        FilesModel model { registry };
    };

    // A model of its own whose reading thread waits for go before its first step.
    struct HeldModel : FilesModel
    {
        explicit HeldModel (const FormatRegistry& formats) : FilesModel (formats) {}

        // go is signalled before stopReading, so a thread still parked in useTimeSlice wakes at
        // once instead of waiting out its 5000 ms.
        ~HeldModel() override
        {
            go.signal();
            stopReading();
        }

        int useTimeSlice() override
        {
            // The event is manual-reset, so once signalled it stays so, and every later step
            // passes straight through to the model's own step.
            go.wait (5000);
            return FilesModel::useTimeSlice();
        }

        juce::WaitableEvent go { true };
    };

    /** The files below folder, by path relative to it, sorted. */
    juce::StringArray writtenFiles (const juce::File& folder)
    {
        juce::StringArray written;

        // hashFolder names carry a leading "./", which is cut off. sort(false) compares
        // case-sensitively, so the order matches the expected list sorted the same way.
        for (const auto& [name, hash] : qentest::hashFolder (folder))
            written.add (name.fromFirstOccurrenceOf ("./", false, false));

        written.sort (false);
        return written;
    }

    // The drop of Album and loose.AIF must list no hidden file or folder, pipe, broken link,
    // non-audio file or second path to a listed file. Bonus leads outside Album, yet its file
    // keeps the path and folder Album/Bonus. "2 Two" comes before "10 Ten", so names are ordered
    // by their numbers.
    const juce::StringArray expectedEntries {
        "Album/2 Two.WAV | Album",
        "Album/10 Ten.flac | Album",
        "Album/Bonus/e.ogg | Album/Bonus",
        "Album/CD1/01.Flac | Album/CD1",
        "Album/CD1/02.MP3 | Album/CD1",
        "Album/CD2/01.wav | Album/CD2",
        "loose.AIF | ",
    };
}

TEST_F (FolderDropTest, ListsTheAcceptedFilesOfTheTreeInOrder)
{
    model.addFiles ({ path ("Album"), path ("loose.AIF") });
    ASSERT_TRUE (qentest::waitUntilRead (model));

    EXPECT_EQ (listed().joinIntoString ("\n"), expectedEntries.joinIntoString ("\n"));
    EXPECT_TRUE (qentest::holdsReadingInvariant (model));

    // Each entry must have reached read, not merely left waiting.
    for (int i = 0; i < model.size(); ++i)
        EXPECT_EQ (model.getEntry (i).state, FileEntry::read) << listed()[i];

    // The same real files by other paths, or again, add nothing.
    model.addFiles ({ path ("Album/CD1/loop"), path ("Album/CD2/again.wav"), path ("Album") });
    ASSERT_TRUE (qentest::waitUntilRead (model));
    EXPECT_EQ (listed().joinIntoString ("\n"), expectedEntries.joinIntoString ("\n"));

    model.clear();
}

TEST_F (FolderDropTest, ADroppedLinkAndADotFolderGiveTheirNamesToTheTree)
{
    // A link dropped by itself and a path ending in "/." take their own names, Bonus and CD1, as
    // folder, not the link target's Elsewhere or a dot.
    model.addFiles ({ path ("Album/Bonus"), path ("Album/CD1") + "/." });
    ASSERT_TRUE (qentest::waitUntilRead (model));

    juce::StringArray entries;

    for (int i = 0; i < model.size(); ++i)
        entries.add (model.getEntry (i).file.getFileName() + " | " + model.getEntry (i).folder);

    EXPECT_EQ (entries.joinIntoString ("\n"), "e.ogg | Bonus\n01.Flac | CD1\n02.MP3 | CD1");
    model.clear();
}

TEST (FolderWalk, AStepOfAClearedWalkIsGivenUp)
{
    FolderWalk walk;
    walk.add ({ "/a", "/b" });

    // This step belongs to the walk over /a and /b, which clear ends before /c starts a new one.
    const auto work = walk.next();
    walk.clear();
    walk.add ({ "/c" });

    // finish refuses a step from before clear. The folder in its result is not queued, so the next
    // step is /c.
    EXPECT_FALSE (walk.finish (work, { {}, { work } }));
    EXPECT_EQ (walk.next().path, juce::File ("/c"));

    // Finishing the last step with nothing found leaves the walk done, since clear dropped /b.
    EXPECT_TRUE (walk.finish (walk.next(), {}));
    EXPECT_TRUE (walk.isDone());
}

TEST_F (FolderDropTest, ABatchWaitsForTheWalk)
{
    HeldModel held (registry);
    const qentest::TemporaryFolder destination;
    Converter engine (registry, Converter::noPacing);
    held.addFiles ({ path ("Album/CD1") });
    engine.setUpBatch (held, destination.folder, wav16);

    // The held thread has taken no step, so reading is unfinished and progress is below 1.
    EXPECT_FALSE (held.isReadingFinished());
    EXPECT_LT (held.getReadingProgress(), 1.0f);
    // A positive runSlice result means the batch is still waiting; file index -1 shows it took no
    // file.
    EXPECT_GT (engine.runSlice(), 0);
    EXPECT_EQ (engine.getFileIndex(), -1) << "the batch went on before the walk";

    held.go.signal();
    ASSERT_TRUE (qentest::waitUntilRead (held));
    EXPECT_EQ (held.size(), 2);

    // Slices run until a negative result ends the batch.
    while (engine.runSlice() >= 0) {}

    // Outputs land under a folder named after the dropped CD1, with the .wav extension of wav16.
    EXPECT_TRUE (destination.getChildFile ("CD1/01.wav").existsAsFile());
    EXPECT_TRUE (destination.getChildFile ("CD1/02.wav").existsAsFile());
}

TEST_F (FolderDropTest, ClearAllBeforeTheWalkLeavesTheListEmpty)
{
    HeldModel held (registry);
    held.addFiles ({ path ("Album") });
    // The list is cleared before the walk's first step. Once go is signalled, the walk must add
    // nothing.
    held.clear();
    held.go.signal();

    EXPECT_TRUE (qentest::waitUntilRead (held));
    // isReading going false shows the thread has stopped; an empty list then reports full
    // progress, 1.0.
    EXPECT_TRUE (qentest::pumpUntil ([&held] { return ! held.isReading(); }, 5000));
    EXPECT_TRUE (held.isEmpty());
    EXPECT_EQ (held.getReadingProgress(), 1.0f);
}

//==============================================================================
TEST_F (FolderDropTest, OutputsMirrorTheDroppedTree)
{
    qentest::Batch batch;
    const qentest::TemporaryFolder destination;

    batch.model.addFiles ({ path ("Album"), path ("loose.AIF") });
    ASSERT_TRUE (qentest::waitUntilRead (batch.model));
    batch.start (destination.folder, flacMedium);
    ASSERT_TRUE (batch.waitUntilFinished());

    // Each pair is an output path, then its source. The Bonus output follows the dropped tree, not
    // Elsewhere, and every extension becomes lower-case .flac.
    const std::pair<const char*, const char*> outputs[] = {
        { "Album/2 Two.flac", "Album/2 Two.WAV" },
        { "Album/10 Ten.flac", "Album/10 Ten.flac" },
        { "Album/Bonus/e.flac", "Elsewhere/e.ogg" },
        { "Album/CD1/01.flac", "Album/CD1/01.Flac" },
        { "Album/CD1/02.flac", "Album/CD1/02.MP3" },
        { "Album/CD2/01.flac", "Album/CD2/01.wav" },
        { "loose.flac", "loose.AIF" },
    };

    juce::StringArray expected;

    for (const auto& [output, source] : outputs)
    {
        expected.add (output);
        const auto outputFile = destination.getChildFile (output), sourceFile = root.getChildFile (source);

        // Lossless sources come out bit for bit; the lossy ones keep their length.
        if (sourceFile.getFileExtension().equalsIgnoreCase (".mp3"))
            EXPECT_GE (qentest::probe (outputFile).frames, sourceFrames) << output;
        else if (sourceFile.getFileExtension() == ".ogg")
            EXPECT_EQ (qentest::probe (outputFile).frames, sourceFrames) << output;
        else
            EXPECT_TRUE (qentest::decodeStereo (outputFile) == qentest::decodeStereo (sourceFile)) << output;
    }

    // Sorted the same way as writtenFiles, so only the set of names is compared.
    expected.sort (false);
    EXPECT_EQ (writtenFiles (destination.folder), expected);
}

TEST_F (FolderDropTest, FoldersOfOneNameShareTheTreeAndTakenNamesTakeTheNextFreeOne)
{
    const qentest::TemporaryFolder other, destination;
    ASSERT_TRUE (other.getChildFile ("Album/CD1").createDirectory().wasOk());
    ASSERT_TRUE (qentest::makeSource (other.getChildFile ("Album/CD1/01.wav"), 500, 44100, 1, 16).existsAsFile());
    // An empty file already named Album/CD2/01.wav takes that name, so the converted one becomes
    // "01 (1).wav" and the empty file stays at size 0.
    ASSERT_TRUE (destination.getChildFile ("Album/CD2/01.wav").create().wasOk());

    // A file where a folder of the tree goes: that folder cannot be made.
    const auto obstacle = destination.getChildFile ("Album/Bonus");
    ASSERT_TRUE (obstacle.replaceWithText ("in the way"));

    qentest::Batch batch;
    // Two Album folders from different roots share Album in the destination. The other tree is
    // added first, so its CD1/01.wav takes 01.wav and this tree's 01.Flac becomes "01 (1).wav".
    batch.model.addFiles ({ other.getChildFile ("Album").getFullPathName(), path ("Album") });
    ASSERT_TRUE (qentest::waitUntilRead (batch.model));
    batch.start (destination.folder, wav16);
    ASSERT_TRUE (batch.waitUntilFinished());

    EXPECT_EQ (writtenFiles (destination.folder), juce::StringArray ({ "Album/10 Ten.wav", "Album/2 Two.wav", "Album/Bonus",
                                                                       "Album/CD1/01 (1).wav", "Album/CD1/01.wav", "Album/CD1/02.wav",
                                                                       "Album/CD2/01 (1).wav", "Album/CD2/01.wav" }));

    EXPECT_EQ (destination.getChildFile ("Album/CD2/01.wav").getSize(), 0) << "an existing file was written";
    EXPECT_TRUE (qentest::decodeStereo (destination.getChildFile ("Album/CD1/01.wav"))
                 == qentest::decodeStereo (other.getChildFile ("Album/CD1/01.wav"), 1));
    EXPECT_TRUE (qentest::decodeStereo (destination.getChildFile ("Album/CD1/01 (1).wav"))
                 == qentest::decodeStereo (root.getChildFile ("Album/CD1/01.Flac")));

    // The entry whose folder could not be made stays, saying why; tried again
    // once the way is clear, it lands in the same place.
    ASSERT_EQ (batch.model.size(), 1);
    const auto failed = batch.model.getEntry (0);
    EXPECT_EQ (failed.file, root.getChildFile ("Album/Bonus/e.ogg"));
    EXPECT_EQ (failed.failure, "Cannot create the folder " + obstacle.getFullPathName() + ": file exists");

    // With the obstacle gone, the second start converts only the one remaining entry into
    // Album/Bonus/e.wav, then empties the list.
    ASSERT_TRUE (obstacle.deleteFile());
    batch.start (destination.folder, wav16);
    ASSERT_TRUE (batch.waitUntilFinished());
    EXPECT_TRUE (batch.model.isEmpty());
    EXPECT_EQ (qentest::probe (destination.getChildFile ("Album/Bonus/e.wav")).frames, sourceFrames);
}
