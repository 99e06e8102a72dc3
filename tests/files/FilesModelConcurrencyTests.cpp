/*
 * Stresses the files model with three threads at once: the model's own reading thread, a thread
 * that keeps reading the list, and the test thread, which drops, removes and clears at random.
 * After each step the listing must match a list the test keeps alongside it, every read entry must
 * carry its own properties, and the model's reading invariant must hold. A second test holds the
 * reading thread at the moment it finds nothing left and makes a drop then; that file must still
 * be read.
 */
#include "support/FilesTestSupport.h"
#include "support/TestRegistry.h"

#include <thread>

namespace
{
    // Each tone's rate is written in its name, so that properties stored in the
    // wrong entry show.
    double rateInName (const juce::File& file)
    {
        // tone9000.wav gives 9000, the trailing digits of the name without its extension.
        return file.getFileNameWithoutExtension().getTrailingIntValue();
    }

    // Fails on a read entry whose rate differs from the rate in its name. It also fails on a
    // finished entry whose outcome does not fit its name: only the tone files can be read, so the
    // pipe and the missing file must end unreadable. Waiting entries are not judged.
    testing::AssertionResult entriesHoldTheirOwnProperties (FilesModel& model)
    {
        for (const auto& entry : model.getEntries())
        {
            const auto expectedToRead = entry.file.getFileName().startsWith ("tone");

            if (entry.state == FileEntry::read && entry.sampleRate != rateInName (entry.file))
                return testing::AssertionFailure() << entry.file.getFileName() << " holds " << entry.sampleRate;

            if (entry.state != FileEntry::waiting && expectedToRead != (entry.state == FileEntry::read))
                return testing::AssertionFailure() << entry.file.getFileName() << " read wrongly";
        }

        return testing::AssertionSuccess();
    }

    // Holds the reading step that finds nothing left, once, until a drop has
    // been made or 200 ms have passed: a drop at that moment must not be lost
    // when the thread then drops the model.
    class ModelHeldAtTheEnd : public FilesModel
    {
    public:
        explicit ModelHeldAtTheEnd (const FormatRegistry& formats) : FilesModel (formats) {}
        // Stops the reading thread here, while reachedEnd and dropMade still exist. The base
        // destructor runs only after these members are gone, and the thread's useTimeSlice touches
        // them.
        ~ModelHeldAtTheEnd() override { stopReading(); }

        int useTimeSlice() override
        {
            const auto result = FilesModel::useTimeSlice();

            // The exchange lets only the first empty step be held; later empty steps return at
            // once.
            if (result < 0 && holdNextEnd.exchange (false))
            {
                reachedEnd.signal();
                dropMade.wait (200);
            }

            return result;
        }

        std::atomic<bool> holdNextEnd { true };
        juce::WaitableEvent reachedEnd, dropMade;
    };

    // What the conversion thread does with the list while a batch runs.
    class ListReader
    {
    public:
        // thread is declared after model and stop, so both are set before run starts on it.
        explicit ListReader (FilesModel& modelToRead)
            : model (modelToRead), thread ([this] { run(); })
        {
        }

        ~ListReader()
        {
            stop = true;
            thread.join();
        }

    private:
        void run()
        {
            while (! stop)
            {
                // The count is read once while other threads may shrink the list, so the indices
                // below it can be out of range by the time they are used. On an empty list the
                // rate text is asked for at -1.
                const auto count = model.size();

                for (int i = 0; i < count; ++i)
                    model.getEntry (i);

                model.isReadingFinished();
                model.getReadingProgress();
                model.getSampleRateStringAt (count - 1);
            }
        }

        FilesModel& model;
        std::atomic<bool> stop { false };
        std::thread thread;
    };

    // Drops are walked on the reading thread: waits, without pumping messages,
    // until the walk is done, and checks what it listed.
    testing::AssertionResult listsInTime (FilesModel& model, const juce::StringArray& expected)
    {
        // Polls once a millisecond for up to 10000 tries, about ten seconds. It then compares the
        // listing whether or not the walk has finished, and says which it was.
        for (int waited = 0; ! model.isWalkFinished() && waited < 10000; ++waited)
            juce::Thread::sleep (1);

        const auto listed = qentest::listedPaths (model);

        if (! model.isWalkFinished() || listed != expected)
            return testing::AssertionFailure() << (model.isWalkFinished() ? "" : "still walking; ") << "listed:\n"
                                               << listed.joinIntoString ("\n") << "\nexpected:\n"
                                               << expected.joinIntoString ("\n");

        return testing::AssertionSuccess();
    }
}

TEST (FilesModelConcurrency, DropsRemovalsAndClearsWhileReading)
{
    qentest::TemporaryFolder folder;
    juce::StringArray paths;

    // Makes 24 tones of 0.01 s, tone9000.wav to tone32000.wav, each at the rate its name gives.
    // The loop exits with 1 at the first sox that fails, so the whole command then fails.
    ASSERT_EQ (qentest::runCommand ("cd " + qentest::quoted (folder.folder.getFullPathName())
                                    + " && for i in $(seq 1 24); do sox -n -r $((8000 + i * 1000)) -c 1 -b 16 tone$((8000 + i * 1000)).wav synth 0.01 sine 440 || exit 1; done")
                   .exitCode,
               0);

    for (int i = 1; i <= 24; ++i)
        paths.add (folder.getChildFile ("tone" + juce::String (8000 + i * 1000) + ".wav").getFullPathName());

    // A folder named like a sound file, holding tones of its own in an order
    // that only a natural sort gives.
    const auto subfolder = folder.getChildFile ("folder.flac");
    ASSERT_TRUE (subfolder.createDirectory().wasOk());
    juce::StringArray folderFiles;

    // In name order the copies would come as tone10000, tone11000, tone9000; folderFiles expects
    // 9000, 10000, 11000.
    for (const auto* name : { "tone9000.wav", "tone10000.wav", "tone11000.wav" })
    {
        ASSERT_TRUE (folder.getChildFile (name).copyFileTo (subfolder.getChildFile (name)));
        folderFiles.add (subfolder.getChildFile (name).getFullPathName());
    }

    // The pipe, the folder and a file that is never made join the 24 tone paths, giving the 27
    // paths a drop picks from.
    ASSERT_TRUE (qentest::makeFifo (folder.getChildFile ("pipe.wav")));
    paths.add (folder.getChildFile ("pipe.wav").getFullPathName());
    paths.add (subfolder.getFullPathName());
    paths.add (folder.getChildFile ("missing.mp3").getFullPathName());

    qentest::TestRegistry registry { qentest::Helper::none };
    FilesModel model { registry };
    ListReader listReader (model);
    // A fixed seed makes the 2000 steps the same on every run, so a failing step can be met again.
    juce::Random random (4242);

    // The list as it should be after each step.
    juce::StringArray expected;

    const auto removeEntry = [&] (int index) {
        model.removeEntry (index);
        expected.remove (index);
    };

    for (int step = 0; step < 2000; ++step)
    {
        // Of 20 equally likely actions, 7 drop files, 4 remove at a random index, 8 remove near
        // the point reading has reached, and 1 clears.
        const auto action = random.nextInt (20);

        if (action < 7)
        {
            juce::StringArray drop;

            // A drop holds zero to five paths, and repeats are allowed. The folder stands for its
            // three copies, and addIfNotAlreadyThere keeps the expected list free of repeats, as
            // the model keeps its own.
            for (int n = random.nextInt (6); --n >= 0;)
                drop.add (paths[random.nextInt (paths.size())]);

            model.addFiles (drop);

            for (const auto& path : drop)
                for (const auto& listed : path == subfolder.getFullPathName() ? folderFiles : juce::StringArray (path))
                    expected.addIfNotAlreadyThere (listed);

            // A walk given up by "Clear all" adds nothing later.
            if (random.nextInt (4) == 0)
            {
                model.clear();
                expected.clear();
            }

            ASSERT_TRUE (listsInTime (model, expected)) << "step " << step;
        }
        else if (action < 11)
        {
            // The index runs from -1 to size - 1, so an out-of-range removal is made too; on an
            // empty list -1 is the only pick.
            removeEntry (random.nextInt (juce::jmax (1, model.size() + 1)) - 1);
        }
        else if (action < 19)
        {
            // Most likely the entry being read, or the one just read.
            const auto next = qentest::countRead (model.getEntries());
            // When the count of read entries equals the size, next is out of range, and that pick
            // removes nothing.
            removeEntry (next - random.nextInt (2));
        }
        else
        {
            model.clear();
            expected.clear();
        }

        ASSERT_EQ (qentest::listedPaths (model).joinIntoString ("\n"), expected.joinIntoString ("\n")) << "step " << step;
        ASSERT_TRUE (qentest::holdsReadingInvariant (model)) << "step " << step;
        ASSERT_TRUE (entriesHoldTheirOwnProperties (model)) << "step " << step;

        // Now and then the message queue is pumped so that broadcasts are delivered; otherwise a
        // sleep of 0 or 1 ms lets the other threads run between steps.
        if (random.nextInt (50) == 0)
            qentest::pumpMessages (1);
        else
            juce::Thread::sleep (random.nextInt (2));
    }

    model.addFiles (paths);
    ASSERT_TRUE (qentest::waitUntilRead (model));
    // Whatever the steps left listed is among these paths, and no path is listed twice. The list
    // therefore ends as 24 tones, the pipe, the missing file and the folder's three copies: 27 - 1
    // + 3 = 29.
    EXPECT_EQ (model.size(), paths.size() - 1 + folderFiles.size());
    EXPECT_TRUE (qentest::holdsReadingInvariant (model));
    EXPECT_TRUE (entriesHoldTheirOwnProperties (model));
}

TEST (FilesModelConcurrency, AFileDroppedAsReadingEndsIsRead)
{
    qentest::TemporaryFolder folder;
    const auto first = folder.getChildFile ("first.wav"), second = folder.getChildFile ("second.wav");
    ASSERT_TRUE (qentest::makeTone (first, 8000, 1, 0.01, "-b 16"));
    ASSERT_TRUE (first.copyFileTo (second));

    const qentest::TestRegistry registry { qentest::Helper::none };
    // Reading first.wav and then finding nothing left signals reachedEnd and holds the thread. The
    // second drop is made during that hold. Signalling dropMade then lets the thread go on from
    // its empty step, and reading must not end with second.wav unread.
    ModelHeldAtTheEnd model (registry);
    model.addFiles ({ first.getFullPathName() });
    ASSERT_TRUE (model.reachedEnd.wait (5000));

    model.addFiles ({ second.getFullPathName() });
    model.dropMade.signal();

    EXPECT_TRUE (qentest::waitUntilRead (model, 3000));
    EXPECT_EQ (model.getEntry (1).state, FileEntry::read);
}
