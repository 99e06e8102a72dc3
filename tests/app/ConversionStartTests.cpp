/*
 * Drives MainComponent's batch start with entries that name missing files, so each conversion
 * fails at once. This lets the tests check the engine's state, its file index and the progress
 * overlay without real audio.
 */
#include "support/WindowTestSupport.h"
#include "support/TestRegistry.h"

#include "app/MainComponent.h"

namespace
{
    class ConversionStartTest : public testing::Test
    {
    protected:
        ~ConversionStartTest() override
        {
            main = nullptr;
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        }

        // Lists files that do not exist: a batch skips each of them at once.
        void listMissingFiles (int count)
        {
            juce::StringArray paths;

            for (int i = 0; i < count; ++i)
                paths.add (destination.getChildFile ("missing " + juce::String (i) + ".wav").getFullPathName());

            main->filesModel.addFiles (paths);
            // Adding files reads them on another thread, so a batch starts only after reading has
            // finished, waiting up to five seconds.
            ASSERT_TRUE (qentest::pumpUntil ([this] { return main->filesModel.isReadingFinished(); }, 5000));
        }

        qentest::TemporaryFolder destination;
        std::unique_ptr<MainComponent> main = std::make_unique<MainComponent> (qentest::findHelper (qentest::Helper::none));
    };
}

TEST_F (ConversionStartTest, HandsTheEngineItsSettingsAndShowsTheOverlay)
{
    auto& converter = main->converter;
    main->outputSelector.selectedChoice = flacMedium;
    listMissingFiles (2);

    main->startBatch (destination.folder);

    EXPECT_TRUE (converter.isConverting());
    EXPECT_EQ (converter.getNumFiles(), 2);
    EXPECT_TRUE (main->convertOverlay.isVisible());
    // The overlay animates on a 40 ms timer while the batch runs.
    EXPECT_EQ (main->convertOverlay.getTimerInterval(), 40);

    // The engine's thread goes through the list and fails both files.
    ASSERT_TRUE (qentest::pumpUntil ([&converter] { return ! converter.isConverting(); }, 5000));
    // Entry 1 is the second of the two missing files, which shows the engine reached the end of
    // the list.
    EXPECT_EQ (main->filesModel.getEntry (1).failure, "The file is missing");
}

// A batch ends at its last file, where the overlay leaves its count; the next
// batch starts before the first file again.
TEST_F (ConversionStartTest, EachBatchStartsBeforeTheFirstFile)
{
    auto& converter = main->converter;
    listMissingFiles (3);
    main->startBatch (destination.folder);
    ASSERT_TRUE (qentest::pumpUntil ([&converter] { return ! converter.isConverting(); }, 5000));
    // The index stays on the last file: 2, out of the zero-based indices 0 to 2.
    EXPECT_EQ (converter.getFileIndex(), 2);
    EXPECT_EQ (main->filesModel.size(), 3) << "files that failed stay listed";

    main->filesModel.clear();
    listMissingFiles (1);
    main->startBatch (destination.folder);
    ASSERT_TRUE (qentest::pumpUntil ([&converter] { return ! converter.isConverting(); }, 5000));
    // A one-file batch ends at index 0 rather than the previous batch's 2, so the index was reset
    // when the batch started.
    EXPECT_EQ (converter.getFileIndex(), 0);
}

TEST_F (ConversionStartTest, AnEmptyListEndsAtOnceAndTheOverlayHides)
{
    for (int round = 0; round < 2; ++round)
    {
        main->startBatch (destination.folder);
        EXPECT_TRUE (main->convertOverlay.isVisible()) << round;

        // The empty batch ends well within the half-second allowed here, and both rounds behave
        // the same.
        EXPECT_TRUE (qentest::pumpUntil ([this] { return ! main->convertOverlay.isVisible(); }, 500)) << round;
        EXPECT_FALSE (main->converter.isConverting()) << round;
        EXPECT_FALSE (main->convertOverlay.isTimerRunning()) << round;
        // -1 means no file was started.
        EXPECT_EQ (main->converter.getFileIndex(), -1) << round;
    }

    // Neither empty batch wrote anything into the destination.
    EXPECT_EQ (destination.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}
