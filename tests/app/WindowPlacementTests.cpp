#include "support/WindowTestSupport.h"

#include "app/WindowPlacement.h"

namespace
{
    // Openbox's frame: a title bar of 20, a border of 1 and a handle of 5 below.
    const juce::BorderSize<int> openbox { 20, 1, 5, 1 };
    const juce::Point<int> wanted { 400, 600 };

    struct OpeningCase
    {
        const char* what;
        juce::Rectangle<int> usable;
        juce::BorderSize<int> frame;
        double scale;
        juce::Rectangle<int> client;
    };

    const OpeningCase openings[] = {
        { "tall screen", { 0, 0, 1280, 1024 }, openbox, 1.0, { 440, 219, 400, 600 } },
        { "short screen", { 0, 0, 1024, 560 }, openbox, 1.0, { 312, 20, 400, 535 } },
        { "1080p at 2", { 0, 0, 1920, 1080 }, openbox, 2.0, { 280, 10, 400, 527 } },
        { "1280 x 1024 at 2", { 0, 0, 1280, 1024 }, openbox, 2.0, { 120, 10, 400, 499 } },
        { "panel at the top", { 0, 30, 1280, 994 }, openbox, 1.0, { 440, 234, 400, 600 } },
        { "no window manager", { 0, 0, 1024, 560 }, {}, 1.0, { 312, 0, 400, 560 } },
        { "lower than the minimum", { 0, 0, 800, 400 }, openbox, 1.0, { 200, 20, 400, 375 } },
        { "narrower than the window", { 0, 0, 300, 300 }, openbox, 1.0, { 1, 20, 298, 275 } },
        { "frame larger than the screen", { 0, 0, 20, 20 }, { 30, 1, 5, 1 }, 1.0, { 1, 30, 18, 1 } },
        // The framework keeps a frame of 21 as 10 logical pixels: the client lands
        // one pixel lower than the frame's corner suggests.
        { "odd frame at 2", { 0, 0, 1280, 1079 }, { 21, 1, 4, 1 }, 2.0, { 120, 10, 400, 527 } },
        // At 3 the framework reads no place back under a frame of 20: the nearest
        // to the centre that fits.
        { "4K at 3", { 0, 0, 3840, 2160 }, openbox, 3.0, { 440, 62, 400, 600 } },
    };

    /** The physical start of the client area, as the window manager puts it. */
    int clientStart (int p, int frameBefore, double scale)
    {
        return WindowPlacement::frameCorner ({ p, p }, { frameBefore, frameBefore, 0, 0 }, scale).x + frameBefore;
    }
}

TEST (WindowPlacementTest, OpensAtTheWantedSizeOrWhatFitsCentredWithItsFrame)
{
    for (const auto& opening : openings)
        EXPECT_EQ (WindowPlacement::opening (opening.usable, opening.frame, opening.scale, wanted), opening.client)
            << opening.what;
}

TEST (WindowPlacementTest, TallestClientLeavesRoomForTheFrame)
{
    EXPECT_EQ (WindowPlacement::tallestClient ({ 0, 0, 1280, 1024 }, openbox, 1.0), 999);
    EXPECT_EQ (WindowPlacement::tallestClient ({ 0, 0, 1920, 1080 }, openbox, 2.0), 527);
    EXPECT_EQ (WindowPlacement::tallestClient ({ 0, 0, 1024, 560 }, {}, 1.0), 560);
}

TEST (WindowPlacementTest, FrameCornerIsWhereTheFrameworkPutsIt)
{
    EXPECT_EQ (WindowPlacement::frameCorner ({ 440, 219 }, openbox, 1.0), juce::Point<int> (439, 199));
    // A border of 1 is no whole logical pixel at 2: the framework counts it as none.
    EXPECT_EQ (WindowPlacement::frameCorner ({ 280, 10 }, openbox, 2.0), juce::Point<int> (560, 0));
}

// Every usable height and width, three frames, both scales: the frame lies in
// the area, centred within the rounding to logical pixels, the framework reads
// back the place it was given, and the size is the wanted one or the largest
// that fits, up to two logical pixels less where the rounding leaves no place.
TEST (WindowPlacementTest, EveryAreaHoldsTheWholeFrameCentred)
{
    const juce::BorderSize<int> frames[] = { openbox, { 21, 3, 4, 2 }, {} };

    for (const auto scale : { 1.0, 2.0 })
        for (const auto& frame : frames)
            for (int extent = 300; extent <= 1300; ++extent)
            {
                const juce::Rectangle<int> usable { 7, 13, extent, extent };
                const auto client = WindowPlacement::opening (usable, frame, scale, wanted);
                const auto what = "scale " + std::to_string (scale) + ", area " + std::to_string (extent)
                                + ", frame " + std::to_string (frame.getTop()) + "/" + std::to_string (frame.getLeft());

                const auto checkAxis = [&] (int p, int length, int start, int before, int after, int want) {
                    const auto physicalStart = clientStart (p, before, scale);
                    const auto leading = physicalStart - before - start;
                    const auto trailing = start + extent - (physicalStart + juce::roundToInt (length * scale) + after);
                    const auto fits = juce::jmin (want, (int) ((extent - before - after) / scale));

                    EXPECT_GE (leading, 0) << what;
                    EXPECT_GE (trailing, 0) << what;
                    EXPECT_LE (std::abs (leading - trailing), (int) (2 * scale) + 1) << what;
                    EXPECT_EQ (juce::roundToInt (physicalStart / scale), p) << what;
                    EXPECT_TRUE (length <= fits && length >= fits - 2) << what << ": " << length << " of " << fits;
                };

                checkAxis (client.getX(), client.getWidth(), usable.getX(), frame.getLeft(), frame.getRight(), wanted.x);
                checkAxis (client.getY(), client.getHeight(), usable.getY(), frame.getTop(), frame.getBottom(), wanted.y);
            }
}
