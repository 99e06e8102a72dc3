/*
 * Generates eight tones that differ in format, rate, channel count and length, plus one damaged
 * WAV. It drops them all on a MainComponent shown in a real window and waits for reading to
 * finish. It then checks the table's rows and cell texts and saves a screenshot of the screen.
 */
#include "support/FilesTestSupport.h"
#include "support/TestRegistry.h"

#include "app/MainComponent.h"

TEST (FilesWindow, TableFillsInAsFilesAreRead)
{
    qentest::TemporaryFolder folder;
    juce::StringArray paths;

    struct Tone
    {
        const char* name;
        int rate, channels;
        double seconds;
        const char* encoding;
    };

    const Tone tones[] = {
        { "interview.wav", 48000, 2, 12.5, "-b 24" },
        { "drums.aiff", 44100, 2, 3.2, "-b 16" },
        { "voice memo.flac", 96000, 1, 45.0, "-b 24" },
        { "podcast.mp3", 44100, 2, 30.0, "" },
        { "theme.ogg", 44100, 2, 8.0, "" },
        { "sweep float.wav", 192000, 1, 2.0, "-b 32 -e floating-point" },
        { "old sample.aif", 22050, 1, 0.5, "-b 8" },
        { "a rather long file name that does not fit.wav", 8000, 1, 61.5, "-b 16" },
    };

    for (const auto& tone : tones)
    {
        const auto file = folder.getChildFile (tone.name);
        ASSERT_TRUE (qentest::makeTone (file, tone.rate, tone.channels, tone.seconds, tone.encoding)) << tone.name;
        paths.add (file.getFullPathName());
    }

    // The four bytes "RIFF" alone are no readable WAV, so this entry fails to read.
    ASSERT_TRUE (folder.getChildFile ("damaged.wav").replaceWithText ("RIFF"));
    paths.add (folder.getChildFile ("damaged.wav").getFullPathName());

    auto main = std::make_unique<MainComponent> (qentest::findHelper (qentest::Helper::none));
    juce::DocumentWindow window ("qenConverter", juce::Colours::black, juce::DocumentWindow::allButtons);
    window.setUsingNativeTitleBar (true);
    // The window shows main without owning it, so main's lifetime stays with the unique_ptr.
    window.setContentNonOwned (main.get(), true);
    window.setTopLeftPosition (20, 20);
    window.setVisible (true);

    ASSERT_TRUE (main->isInterestedInFileDrag (paths));
    main->filesDropped (paths, 200, 300);

    ASSERT_TRUE (qentest::waitUntilRead (main->filesModel));
    qentest::pumpMessages (300);

    EXPECT_TRUE (main->fileTable.isShowing());
    // Row 8 is the damaged file, the ninth one dropped, and the y of 28 + 8 × 22 + 5 lies inside
    // it.
    EXPECT_EQ (main->fileTable.table.getRowContainingPosition (50, 28 + 8 * 22 + 5), 8);
    EXPECT_EQ (main->fileTable.model.getCellText (0, FileTableModel::lengthColumn), "12.5s");
    // 61.5 seconds show as one minute and 1.5 seconds.
    EXPECT_EQ (main->fileTable.model.getCellText (7, FileTableModel::lengthColumn), "1m1.5s");
    // The damaged file has no rate, which is shown as "-".
    EXPECT_EQ (main->fileTable.model.getCellText (8, FileTableModel::rateColumn), "-");

    const auto shots = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                           .getParentDirectory()
                           .getChildFile ("screenshots");
    shots.createDirectory();
    const auto shot = shots.getChildFile ("files-window.png");
    EXPECT_EQ (qentest::runCommand ("import -window root " + qentest::quoted (shot.getFullPathName())).exitCode, 0);

    // The content is cleared before main is destroyed, since the window holds only a pointer it
    // does not own.
    window.clearContentComponent();
    main.reset();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
