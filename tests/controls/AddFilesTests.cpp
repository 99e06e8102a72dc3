#include "support/WindowTestSupport.h"

#include "controls/AddFiles.h"

namespace
{
    bool isWhitish (juce::Colour c)
    {
        return c.getAlpha() > 0xB0 && c.getBrightness() > 0.5f;
    }

    /** The smallest rectangle holding every whitish pixel of the rows from top to bottom. */
    juce::Rectangle<int> whiteArea (const juce::Image& image, int top, int bottom)
    {
        juce::Rectangle<int> area;

        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (isWhitish (image.getPixelAt (x, y)))
                    area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                          : area.getUnion ({ x, y, 1, 1 });

        return area;
    }

    struct OverlayCase
    {
        int width, height;
        bool supported;
        juce::Rectangle<float> icon; // where the icon's picture lands
        int textTop;
    };

    // The plus picture is larger than the icon area and is scaled down into it;
    // the barred disc (137.144 units) is smaller and keeps its size. In the
    // smallest window the area would reach into the text: both icons then stand
    // 6 above it, in the 137 pixels left.
    const OverlayCase overlayCases[] = {
        { 400, 600, true, { 123.0f, 223.0f, 154.0f, 154.0f }, 400 },
        { 400, 600, false, { 131.428f, 231.428f, 137.144f, 137.144f }, 400 },
        { 400, 400, true, { 131.5f, 123.0f, 137.0f, 137.0f }, 266 },
        { 400, 400, false, { 131.5f, 123.0f, 137.0f, 137.0f }, 266 },
    };
}

TEST (AddFiles, VeilIconAndText)
{
    AddFiles overlay;

    for (const auto& c : overlayCases)
    {
        const auto what = juce::String (c.width) + " x " + juce::String (c.height)
                        + (c.supported ? " supported" : " not supported");
        overlay.setSize (c.width, c.height);
        overlay.supported = c.supported;
        const auto image = qentest::render (overlay);

        // Black at 0.6 opacity over the whole overlay.
        EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), 0x99000000u) << what;
        EXPECT_EQ (image.getPixelAt (c.width - 3, c.height - 3).getARGB(), 0x99000000u) << what;

        // Above the text only the icon is white, and all of it.
        const auto icon = whiteArea (image, 0, c.textTop - 1);
        EXPECT_NEAR (icon.getX(), c.icon.getX(), 1.0f) << what;
        EXPECT_NEAR (icon.getY(), c.icon.getY(), 1.0f) << what;
        EXPECT_NEAR (icon.getRight(), c.icon.getRight(), 1.0f) << what;
        EXPECT_NEAR (icon.getBottom(), c.icon.getBottom(), 1.0f) << what;

        // The plus is white in the middle; the disc has its bar there, white above it.
        const auto centre = c.icon.getCentre().toInt();
        EXPECT_EQ (isWhitish (image.getPixelAt (centre.x, centre.y)), c.supported) << what;
        EXPECT_EQ (isWhitish (image.getPixelAt (centre.x + 20, centre.y - 20)), ! c.supported) << what;

        // One line of text whose top is at the top of its area.
        const auto lowestTextRow = whiteArea (image, c.textTop, c.height).getBottom();
        EXPECT_GT (lowestTextRow, c.textTop + 12) << what;
        EXPECT_LT (lowestTextRow, c.textTop + 26) << what;

        // 18 point semibold, centred.
        const auto text = c.supported ? "Add files" : "Not supported";
        const auto textWidth = qen::Fonts::SpartanMB::semibold.withPointHeight (18.0f).getStringWidthFloat (text);
        const auto textArea = whiteArea (image, c.textTop - 1, c.height);
        EXPECT_NEAR (textArea.getWidth(), textWidth, 6.0f) << what;
        EXPECT_NEAR (textArea.getCentreX(), c.width / 2, 2) << what;
    }
}

TEST (AddFiles, NoIconBelow246Pixels)
{
    AddFiles overlay;

    for (const auto& [width, height] : { std::pair { 400, 245 }, std::pair { 245, 600 }, std::pair { 245, 245 } })
    {
        for (const auto supported : { true, false })
        {
            const auto what = juce::String (width) + " x " + juce::String (height);
            overlay.setSize (width, height);
            overlay.supported = supported;
            const auto image = qentest::render (overlay);
            const auto textTop = (int) (height / 1.5);

            // A glyph may reach one row above the text's area.
            EXPECT_TRUE (whiteArea (image, 0, textTop - 1).isEmpty()) << what;
            EXPECT_FALSE (whiteArea (image, textTop, height).isEmpty()) << what;
        }
    }
}
