/*
 * Checks the main window's content component: its starting size, where each child sits at several
 * heights, the z order and starting visibility of its children, the look and feel and logo it
 * installs, what paint draws in the header, that its audio callback writes silence, and when the
 * drop hint shows. Each test gets a new MainComponent from the fixture, reads its child members
 * directly and, for painting, renders into an offscreen image.
 */
#include "support/WindowTestSupport.h"
#include "support/TestRegistry.h"

#include "app/MainComponent.h"

namespace
{
    // One expected layout: a window height and the bounds each child must take at width 400.
    struct LayoutCase
    {
        int height;
        juce::Rectangle<int> percentDone, goButton, outputSelector, fileTable;
    };

    // Only the file table changes with height: its top stays at 143 and its height is the window
    // height minus 143, so 600 gives 457, 400 gives 257 and 750 gives 607.
    const LayoutCase layouts[] = {
        { 600, { 3, 113, 24, 24 }, { 312, 112, 86, 26 }, { 30, 110, 280, 30 }, { 0, 143, 400, 457 } },
        { 400, { 3, 113, 24, 24 }, { 312, 112, 86, 26 }, { 30, 110, 280, 30 }, { 0, 143, 400, 257 } },
        { 750, { 3, 113, 24, 24 }, { 312, 112, 86, 26 }, { 30, 110, 280, 30 }, { 0, 143, 400, 607 } },
    };

    class MainComponentTest : public testing::Test
    {
    protected:
        // The component installs its own look and feel as the default; clearing it here, before
        // the member main and that look and feel are destroyed, keeps the default from pointing at
        // a destroyed object in later tests.
        ~MainComponentTest() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

        std::unique_ptr<MainComponent> main = std::make_unique<MainComponent> (qentest::findHelper (qentest::Helper::none));
    };
}

TEST_F (MainComponentTest, StartsAt400By600)
{
    EXPECT_EQ (main->getWidth(), 400);
    EXPECT_EQ (main->getHeight(), 600);
}

TEST_F (MainComponentTest, LayoutFollowsTheHeightOnly)
{
    for (const auto& layout : layouts)
    {
        main->setSize (400, layout.height);
        // Both overlays cover the whole content area at every height.
        const juce::Rectangle<int> whole (0, 0, 400, layout.height);

        EXPECT_EQ (main->addFilesOverlay.getBounds(), whole);
        EXPECT_EQ (main->convertOverlay.getBounds(), whole);
        EXPECT_EQ (main->percentDone.getBounds(), layout.percentDone);
        EXPECT_EQ (main->goButton.getBounds(), layout.goButton);
        EXPECT_EQ (main->outputSelector.getBounds(), layout.outputSelector);
        EXPECT_EQ (main->fileTable.getBounds(), layout.fileTable);
        // The drop hint covers the table's area less the table header's height, so its top sits
        // just below the header row.
        EXPECT_EQ (main->dropHint.getBounds(), layout.fileTable.withTrimmedTop (main->fileTable.table.getHeaderHeight()));
    }
}

TEST_F (MainComponentTest, ChildrenInZOrderWithOverlaysInFront)
{
    // Listed back to front: the two overlays come last, so they are painted over every other
    // child.
    const juce::Component* expected[] = { &main->outputSelector, &main->goButton, &main->percentDone, &main->fileTable,
                                          &main->dropHint, &main->addFilesOverlay, &main->convertOverlay };

    // ASSERT ends the test if the count differs, so the loop never asks for a child index that
    // does not exist.
    ASSERT_EQ (main->getNumChildComponents(), (int) std::size (expected));

    for (int i = 0; i < (int) std::size (expected); ++i)
        EXPECT_EQ (main->getChildComponent (i), expected[i]) << "child " << i;
}

TEST_F (MainComponentTest, OnlySelectorStartButtonAndDropHintVisibleAtStart)
{
    EXPECT_TRUE (main->outputSelector.isVisible());
    EXPECT_TRUE (main->goButton.isVisible());
    EXPECT_TRUE (main->dropHint.isVisible());
    EXPECT_FALSE (main->percentDone.isVisible());
    EXPECT_FALSE (main->fileTable.isVisible());
    EXPECT_FALSE (main->addFilesOverlay.isVisible());
    EXPECT_FALSE (main->convertOverlay.isVisible());
}

TEST_F (MainComponentTest, InstallsItsLookAndFeelAndLogo)
{
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &main->appLookAndFeel);
    EXPECT_TRUE (main->logo.isValid());
}

TEST_F (MainComponentTest, HeaderPaintsFillBandLineAndTitle)
{
    for (const auto height : { 600, 400 })
    {
        main->setSize (400, height);
        // A cleared ARGB image at the current size; the Graphics is scoped so drawing is finished
        // before any pixel is read.
        juce::Image image (juce::Image::ARGB, 400, height, true);
        {
            juce::Graphics g (image);
            main->paint (g);
        }

        // Plain fill where the logo is transparent, darkened by 0.42 black below y 108.
        EXPECT_EQ (image.getPixelAt (2, 100).getARGB(), 0xFF222222u);
        // A point inside the darkened band: red is 0x22 (34) times 0.58, about 19.7, which the
        // cast makes 19, and the painted value must be within 1 of it; equal red and blue keep the
        // band neutral.
        const auto band = image.getPixelAt (200, height - 5);
        EXPECT_NEAR (band.getRed(), (int) (0x22 * 0.58f), 1);
        EXPECT_EQ (band.getRed(), band.getBlue());

        // The white line across the window at y 107.
        for (const auto x : { 0, 200, 399 })
            EXPECT_EQ (image.getPixelAt (x, 107).getARGB(), 0xFFFFFFFFu) << "x " << x;

        // "converter" in white inside (180, 64, 200, 30); the logo's white word to its left.
        const auto whitePixelsIn = [&image] (juce::Rectangle<int> area) {
            // Counts pixels whose three channels all exceed 230, so the white text and line count
            // but the dark fill never does.
            int count = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    const auto p = image.getPixelAt (x, y);
                    count += p.getRed() > 230 && p.getGreen() > 230 && p.getBlue() > 230 ? 1 : 0;
                }
            return count;
        };

        EXPECT_GT (whitePixelsIn ({ 180, 64, 200, 30 }), 300);
        // The strip just above the title holds no white, so the title does not reach upward into
        // it.
        EXPECT_EQ (whitePixelsIn ({ 180, 40, 200, 20 }), 0);
        EXPECT_GT (whitePixelsIn ({ 10, 40, 160, 60 }), 300);
    }
}

TEST_F (MainComponentTest, HeaderWithoutLogoStillHasBandLineAndTitle)
{
    // With the logo emptied, paint must still draw the fill, line and title; at (60, 70), where
    // the logo would be, only the plain fill shows.
    main->logo = {};
    juce::Image image (juce::Image::ARGB, 400, 600, true);
    {
        juce::Graphics g (image);
        main->paint (g);
    }

    EXPECT_EQ (image.getPixelAt (60, 70).getARGB(), 0xFF222222u);
    EXPECT_EQ (image.getPixelAt (60, 107).getARGB(), 0xFFFFFFFFu);
}

TEST_F (MainComponentTest, RendersSilence)
{
    juce::AudioBuffer<float> buffer (2, 512);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            buffer.setSample (c, i, 0.5f);

    // Start 100 and length 300 cover samples 100 to 399; the 0.5 prefill shows whether the
    // callback wrote outside that range, since samples 99 and 400 must keep it.
    main->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 100, 300));

    EXPECT_EQ (buffer.getMagnitude (100, 300), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 99), 0.5f);
    EXPECT_EQ (buffer.getSample (1, 400), 0.5f);
}

TEST_F (MainComponentTest, DropHintShowsWhileNothingIsListedAndNoOverlayIsUp)
{
    qentest::TemporaryFolder folder;
    const auto take = folder.getChildFile ("take.wav");

    struct Case
    {
        const char* what;
        bool listed, dragOverlay, conversionOverlay, hintShows;
    };

    // The cases run in order on one component, so the last also checks that the hint returns once
    // the list and overlays are cleared.
    const Case cases[] = {
        { "nothing listed", false, false, false, true },
        { "a file listed", true, false, false, false },
        { "nothing listed, a drag hovering", false, true, false, false },
        { "nothing listed, converting", false, false, true, false },
        { "a file listed, converting", true, false, true, false },
        { "cleared again", false, false, false, true },
    };

    for (const auto& c : cases)
    {
        if (c.listed)
            main->filesModel.setEntries ({ qentest::listedEntry (take, 0, "1.0s", 16, 44100.0) });
        else
            main->filesModel.clear();

        main->addFilesOverlay.setVisible (c.dragOverlay);
        main->convertOverlay.setVisible (c.conversionOverlay);
        // Pumping messages lets any queued updates reach the hint before its visibility is read.
        qentest::pumpMessages (20);

        EXPECT_EQ (main->dropHint.isVisible(), c.hintShows) << c.what;
    }
}

TEST_F (MainComponentTest, DropHintListsTheTypesTheRegistryReads)
{
    // The line names the registry's readable types, joined by commas with a final "and"; the hint
    // has no tooltip.
    EXPECT_EQ (main->dropHint.typesLine, "WAV, AIFF, FLAC, MP3 and OGG");
    EXPECT_TRUE (main->dropHint.getTooltip().isEmpty());
}
