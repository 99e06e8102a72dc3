#include "support/ConversionTestSupport.h"
#include "support/WindowTestSupport.h"

#include "controls/ConvertOverlay.h"

namespace
{
    class ConvertOverlayTest : public testing::Test
    {
    protected:
        ConvertOverlayTest()
        {
            juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
            overlay.setSize (400, 600);
        }

        ~ConvertOverlayTest() override
        {
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        }

        // Sets a batch of count files that do not exist up without its thread,
        // and runs its first slices: each skips one file.
        void prepareBatch (int count, int slices)
        {
            juce::Array<juce::File> files;

            for (int i = 0; i < count; ++i)
                files.add (folder.getChildFile ("missing " + juce::String (i) + ".wav"));

            batch.list (files);
            batch.prepare (folder.folder, wav16);

            for (int i = 0; i < slices; ++i)
                batch.converter.runSlice();
        }

        qen::QENLaF lookAndFeel;
        qentest::TemporaryFolder folder;
        qentest::Batch batch;
        ConvertOverlay overlay { batch.converter };
    };

    /** What the overlay's line of text should look like: the text in the default
        font, white on the box's grey, within the text area.
    */
    juce::Image expectedText (const juce::String& text)
    {
        juce::Image image (juce::Image::ARGB, 400, 600, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xE6000000));
        g.setColour (qen::QENColours::darkGrey);
        g.fillRect (50, 250, 300, 125);
        g.setColour (juce::Colours::white);
        g.drawText (text, juce::Rectangle<float> (60.0f, 260.0f, 280.0f, 80.0f), juce::Justification::centredTop, true);
        return image;
    }

    int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

        return count;
    }
}

TEST_F (ConvertOverlayTest, LayoutOfRingAndButton)
{
    struct Case
    {
        int height;
        juce::Rectangle<int> ring, button;
    };

    const Case cases[] = {
        { 600, { 50, 270, 300, 55 }, { 150, 325, 100, 35 } },
        { 601, { 50, 270, 300, 56 }, { 150, 326, 100, 35 } },
        { 400, { 50, 170, 300, 55 }, { 150, 225, 100, 35 } },
    };

    for (const auto& c : cases)
    {
        overlay.setSize (400, c.height);
        EXPECT_EQ (overlay.percentDone.getBounds(), c.ring) << c.height;
        EXPECT_EQ (overlay.cancelButton.getBounds(), c.button) << c.height;
    }
}

TEST_F (ConvertOverlayTest, VeilBoxTextAndButtonAt400By600)
{
    prepareBatch (5, 2);
    overlay.percentDone.progress = 0.5f;
    const auto image = qentest::render (overlay);

    // The veil around the box; the box from (50, 250) to (350, 375).
    for (const auto& p : { juce::Point { 10, 10 }, juce::Point { 45, 300 }, juce::Point { 200, 247 },
                           juce::Point { 200, 378 }, juce::Point { 355, 300 }, juce::Point { 390, 590 } })
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), 0xE6000000u) << p.toString();

    for (const auto& p : { juce::Point { 52, 300 }, juce::Point { 200, 251 }, juce::Point { 200, 373 },
                           juce::Point { 347, 300 }, juce::Point { 100, 340 } })
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), 0xFF222222u) << p.toString();

    // The cancel button (150, 325, 100, 35), darkened while the pointer is elsewhere.
    for (const auto& p : { juce::Point { 153, 328 }, juce::Point { 246, 356 } })
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), 0xFF9E1111u) << p.toString();

    EXPECT_EQ (image.getPixelAt (153, 362).getARGB(), 0xFF222222u);

    // The ring centred at (200, 297.5), half done: arc on the right, track on the left.
    EXPECT_EQ (image.getPixelAt (213, 297).getARGB(), 0xFF1F95E8u);
    EXPECT_EQ (image.getPixelAt (186, 297).getARGB(), 0xFF444444u);

    // "Converting 2 / 5" at the top of the box; nothing else in its rows.
    const juce::Rectangle<int> textRows (55, 252, 290, 26);
    EXPECT_EQ (differingPixels (image, expectedText ("Converting 2 / 5"), textRows), 0);
    EXPECT_GT (differingPixels (image, expectedText ("Converting 1 / 5"), textRows), 10);
}

TEST_F (ConvertOverlayTest, FileNumberIsZeroUntilTheFirstFileOpens)
{
    const juce::Rectangle<int> textRows (55, 252, 290, 26);
    EXPECT_EQ (differingPixels (qentest::render (overlay), expectedText ("Converting 0 / 0"), textRows), 0)
        << "before the engine's first batch";

    prepareBatch (3, 0);
    EXPECT_EQ (differingPixels (qentest::render (overlay), expectedText ("Converting 0 / 3"), textRows), 0);
}

TEST_F (ConvertOverlayTest, FileProgressNeverDividesByZero)
{
    struct Case
    {
        juce::int64 position, length;
        float expected;
    };

    const Case cases[] = {
        { 0, 0, 1.0f },
        { 0, 100, 0.0f },
        { 25, 100, 0.25f },
        { 100, 100, 1.0f },
        { 3000000000LL, 6000000000LL, 0.5f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (Converter::getProgressOf (c.position, c.length), c.expected) << c.position << " / " << c.length;

    // Before the first file the length is 0.
    EXPECT_FLOAT_EQ (overlay.percentDone.getProgress(), 1.0f);
}

// A batch of two files, run slice by slice: the ring follows each file, its
// writing and then its reading back, shows again after hiding itself at the end
// of the first, and the overlay hides when the batch ends.
TEST_F (ConvertOverlayTest, TicksKeepTheRingGoingAndHideWhenTheBatchEnds)
{
    const auto blocks = [] (double count) { return (juce::int64) (count * Converter::blockFrames); };
    const auto first = qentest::makeSource (folder.getChildFile ("first.wav"), blocks (2), 44100, 2, 16);
    const auto second = qentest::makeSource (folder.getChildFile ("second.wav"), blocks (1.5), 44100, 2, 16);
    batch.list ({ first, second });
    batch.prepare (folder.folder, wav16);
    overlay.setVisible (true);
    overlay.startTimer (40);

    const auto ringShows = [this] (float progress) {
        return qentest::pumpUntil ([this, progress] { return overlay.percentDone.progress == progress; }, 1000);
    };

    batch.converter.runSlice();
    ASSERT_TRUE (ringShows (0.0f));
    batch.converter.runSlice();
    ASSERT_TRUE (ringShows (0.5f * Converter::writingShare));
    batch.converter.runSlice();
    ASSERT_TRUE (ringShows (Converter::writingShare)) << "written, and about to be read back";

    // At the end of a file, read back, the ring hides itself; the overlay's next tick shows it again.
    while (batch.converter.isCheckingOutput())
        batch.converter.runSlice();

    ASSERT_TRUE (ringShows (1.0f));
    qentest::pumpMessages (100);
    EXPECT_TRUE (overlay.percentDone.isVisible());
    EXPECT_TRUE (overlay.percentDone.isTimerRunning());

    batch.converter.runSlice();
    batch.converter.runSlice();
    ASSERT_TRUE (ringShows (2.0f / 3.0f * Converter::writingShare));
    EXPECT_TRUE (overlay.isVisible());

    while (batch.converter.runSlice() >= 0) {}

    EXPECT_TRUE (qentest::pumpUntil ([this] { return ! overlay.isVisible(); }, 200));
    EXPECT_FALSE (overlay.isTimerRunning());
}

// Cancelling in the middle of a long file: the block in progress is finished,
// nothing is converted afterwards, the thread stops and the overlay hides.
TEST_F (ConvertOverlayTest, CancelWaitsForTheBlockStopsTheThreadAndHides)
{
    batch.list ({ qentest::makeSource (folder.getChildFile ("long.wav"), 60 * 44100, 44100, 2, 16) });
    batch.start (folder.folder, wav16);
    overlay.setVisible (true);
    overlay.startTimer (40);

    ASSERT_TRUE (qentest::pumpUntil ([this] { return batch.converter.getFramesDone() > 0; }, 5000));
    overlay.cancelButton.onClick();
    const auto position = batch.converter.getFramesDone();

    EXPECT_LT (position, batch.converter.getFileLength()) << "cancelled in the middle of the file";
    EXPECT_FALSE (batch.converter.isConverting());
    EXPECT_TRUE (qentest::pumpUntil ([this] { return ! overlay.isVisible(); }, 200));
    EXPECT_EQ (batch.converter.getFramesDone(), position) << "a block went on after the cancel";
}
