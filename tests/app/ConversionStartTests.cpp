#include "support/TestSupport.h"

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

        qentest::TemporaryFolder destination;
        std::unique_ptr<MainComponent> main = std::make_unique<MainComponent>();
    };
}

TEST_F (ConversionStartTest, HandsTheEngineItsSettingsAndShowsTheOverlay)
{
    auto& converter = *main->converter;
    main->outputFormat.selectedChoice = flacMedium;
    converter.fileIndex = 7;

    main->startBatch (destination.folder);

    EXPECT_EQ (converter.filesModel, &main->filesModel.get());
    EXPECT_EQ (converter.destinationFolder, destination.folder);
    EXPECT_EQ (converter.outputChoice, flacMedium);
    EXPECT_TRUE (converter.convertThread.isThreadRunning());
    EXPECT_TRUE (main->convertOverlay.isVisible());
    EXPECT_EQ (main->convertOverlay.getTimerInterval(), 40);
}

TEST_F (ConversionStartTest, AnEmptyListEndsAtOnceAndTheOverlayHides)
{
    for (int round = 0; round < 2; ++round)
    {
        main->startBatch (destination.folder);
        EXPECT_TRUE (main->convertOverlay.isVisible()) << round;

        EXPECT_TRUE (qentest::pumpUntil ([this] { return ! main->convertOverlay.isVisible(); }, 500)) << round;
        EXPECT_FALSE (main->converter->converting) << round;
        EXPECT_FALSE (main->convertOverlay.isTimerRunning()) << round;
        EXPECT_EQ (main->converter->fileIndex, -1) << round;
    }

    EXPECT_EQ (destination.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}
