#include "support/ConversionTestSupport.h"

#include "app/MainComponent.h"

namespace
{
    class FileDropTest : public testing::Test
    {
    protected:
        ~FileDropTest() override
        {
            main->converter->cancelBatch();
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

        qentest::TemporaryFolder folder;
        std::unique_ptr<MainComponent> main = std::make_unique<MainComponent>();
    };

    struct SupportedCase
    {
        juce::StringArray paths;
        bool supported;
    };

    const SupportedCase supportedCases[] = {
        { { "/music/take.wav" }, true },
        { { "/music/take.bwf" }, true },
        { { "/music/take.aiff" }, true },
        { { "/music/take.aif" }, true },
        { { "/music/take.flac" }, true },
        { { "/music/take.mp3" }, true },
        { { "/music/take.ogg" }, true },
        { { "/music/song.WAV" }, false },
        { { "/music/song.Flac" }, false },
        { { "/music/notes.txt" }, false },
        { { "/music/x.wav" }, true },
        { { "/music/x.wav/notes.txt" }, true },     // a folder named like a sound file
        { { "/music/take.wav.bak" }, true },
        { { "/music/wav" }, false },
        { { "/a.txt", "/b.pdf", "/c.ogg" }, true },
        { { "/a.txt", "/b.WAV" }, false },
        { {}, false },
    };
}

TEST_F (FileDropTest, SupportedWhenAnyPathContainsAnExtension)
{
    for (const auto& c : supportedCases)
    {
        main->addFilesOverlay.supported = ! c.supported;
        EXPECT_TRUE (main->isInterestedInFileDrag (c.paths)) << c.paths.joinIntoString (" ");
        EXPECT_EQ (main->addFilesOverlay.supported, c.supported) << c.paths.joinIntoString (" ");
    }
}

TEST_F (FileDropTest, OverlayShowsDuringADragAndGoesOnExit)
{
    for (const auto& paths : { juce::StringArray { "/a.wav" }, juce::StringArray { "/a.txt" } })
    {
        drag (paths);
        EXPECT_TRUE (main->addFilesOverlay.isVisible());

        main->fileDragExit (paths);
        EXPECT_FALSE (main->addFilesOverlay.isVisible());
        EXPECT_FALSE (main->filesList.isVisible());
        EXPECT_FALSE (main->percentDone.isVisible());
    }
}

TEST_F (FileDropTest, SupportedDropShowsTableAndReadingRing)
{
    drop ({ "/nowhere/a.wav" });

    EXPECT_FALSE (main->addFilesOverlay.isVisible());
    EXPECT_TRUE (main->filesList.isVisible());
    EXPECT_TRUE (main->percentDone.isVisible());
    EXPECT_TRUE (main->percentDone.isTimerRunning());
    EXPECT_EQ (main->percentDone.getTimerInterval(), 40);
}

TEST_F (FileDropTest, UnsupportedDropChangesNothing)
{
    drop ({ "/nowhere/a.txt", "/nowhere/b.WAV" });

    EXPECT_FALSE (main->addFilesOverlay.isVisible());
    EXPECT_FALSE (main->filesList.isVisible());
    EXPECT_FALSE (main->percentDone.isVisible());
    EXPECT_EQ (main->filesModel->size(), 0);
}

TEST_F (FileDropTest, WhileConvertingNoOverlayAndDropIgnored)
{
    // A batch of a long file, which runs for seconds.
    const auto source = qentest::makeSource (folder.getChildFile ("long.wav"), 30 * 44100, 44100, 2, 16);
    main->filesModel->addFiles ({ source.getFullPathName() });
    ASSERT_TRUE (qentest::pumpUntil ([this] { return main->filesModel->isReadingFinished(); }, 5000));
    main->startBatch (folder.folder);
    ASSERT_TRUE (main->converter->converting);

    drag ({ "/nowhere/a.wav" });
    EXPECT_FALSE (main->addFilesOverlay.isVisible());

    main->filesDropped ({ "/nowhere/a.wav" }, 10, 10);
    EXPECT_FALSE (main->filesList.isVisible());
    EXPECT_FALSE (main->percentDone.isVisible());
    EXPECT_EQ (main->filesModel->size(), 1);
    EXPECT_TRUE (main->converter->converting) << "the batch outlasts the test";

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

    EXPECT_TRUE (main->filesList.isVisible());
}

TEST_F (FileDropTest, ReadingProgressCountsReadFilesAndIsDoneWhenEmpty)
{
    struct Case { int entries, read; float expected; };

    const Case cases[] = {
        { 0, 0, 1.0f },
        { 4, 0, 0.0f },
        { 4, 1, 0.25f },
        { 4, 4, 1.0f },
    };

    auto& model = *main->filesModel;

    for (const auto& c : cases)
    {
        {
            const juce::ScopedLock sl (model.lock);
            model.files.resize ((size_t) c.entries);
            model.nextToRead = c.read;
        }

        EXPECT_FLOAT_EQ (main->percentDone.getProgress(), c.expected) << c.read << " of " << c.entries;
    }

    const juce::ScopedLock sl (model.lock);
    model.files.clear();
    model.nextToRead = 0;
}
