/*
 * Checks DropHint's line of type names and how it lays itself out. The static getTypesLine keeps
 * as many leading names as fit the width and ends with "and more" when any are dropped.
 * setTypeNames and setBounds both recompute typesLine and the tooltip. Painting is checked through
 * recorded shapes and texts: an icon above two text lines, centred together, with the icon drawn
 * at low alpha.
 */
#include "support/PaintRecorder.h"
#include "support/WindowTestSupport.h"

#include "controls/DropHint.h"

namespace
{
    // Five names that fit whole in a 400-wide hint. The thirteen in manyTypes fit only at 1000
    // wide.
    const juce::StringArray todaysTypes { "WAV", "AIFF", "FLAC", "MP3", "OGG" };
    const juce::StringArray manyTypes { "WAV", "AIFF", "FLAC", "MP3", "OGG", "M4A", "OPUS", "WMA", "MP4", "AAC", "AC3", "APE", "WV" };

    // The cases at exact widths assume the line is measured in this same font.
    juce::Font typesFont() { return qen::Fonts::SpartanMB::regular.withPointHeight (13.0f); }

    struct LineCase
    {
        juce::StringArray names;
        float width;
        const char* line;
    };
}

TEST (DropHint, TypesLineHoldsTheNamesThatFitThenAndMore)
{
    // These exact widths pin the boundaries. At wholeWidth all five names fit, and one pixel less
    // already drops OGG for "and more".
    const auto wholeWidth = typesFont().getStringWidthFloat ("WAV, AIFF, FLAC, MP3 and OGG");
    const auto threeWidth = typesFont().getStringWidthFloat ("WAV, AIFF, FLAC and more");

    // Empty names give an empty line, one name stands alone, and two are joined by "and". Even at
    // 10 wide the first name is kept, with "and more".
    const LineCase cases[] = {
        { {}, 100.0f, "" },
        { { "WAV" }, 100.0f, "WAV" },
        { { "WAV", "AIFF" }, 200.0f, "WAV and AIFF" },
        { todaysTypes, wholeWidth, "WAV, AIFF, FLAC, MP3 and OGG" },
        { todaysTypes, wholeWidth - 1.0f, "WAV, AIFF, FLAC, MP3 and more" },
        { todaysTypes, threeWidth, "WAV, AIFF, FLAC and more" },
        { todaysTypes, threeWidth - 1.0f, "WAV, AIFF and more" },
        { todaysTypes, 10.0f, "WAV and more" },
        { manyTypes, 360.0f, "WAV, AIFF, FLAC, MP3, OGG and more" },
    };

    for (const auto& c : cases)
    {
        const auto line = DropHint::getTypesLine (c.names, typesFont(), c.width);
        EXPECT_EQ (line, c.line) << c.names.joinIntoString (" ") << " in " << c.width;

        // Only a first name that does not fit even alone is wider than the room.
        if (line != "WAV and more")
        {
            // Every other line must fit its room.
            EXPECT_LE (typesFont().getStringWidthFloat (line), c.width) << line;
        }
    }
}

TEST (DropHint, TheWholeListIsInTheTooltipOnlyWhenTheLineIsShort)
{
    DropHint hint;
    hint.setBounds (0, 0, 400, 300);

    hint.setTypeNames (todaysTypes);
    EXPECT_EQ (hint.typesLine, "WAV, AIFF, FLAC, MP3 and OGG");
    // No tooltip when every name is on the line.
    EXPECT_TRUE (hint.getTooltip().isEmpty());

    hint.setTypeNames (manyTypes);
    EXPECT_TRUE (hint.typesLine.endsWith (" and more")) << hint.typesLine;
    // The tooltip joins all thirteen with commas and a final "and".
    EXPECT_EQ (hint.getTooltip(), "WAV, AIFF, FLAC, MP3, OGG, M4A, OPUS, WMA, MP4, AAC, AC3, APE and WV");

    // The line follows the width: a wider place shows more names.
    hint.setBounds (0, 0, 1000, 300);
    // setBounds alone recomputes the line and clears the tooltip.
    EXPECT_EQ (hint.typesLine, "WAV, AIFF, FLAC, MP3, OGG, M4A, OPUS, WMA, MP4, AAC, AC3, APE and WV");
    EXPECT_TRUE (hint.getTooltip().isEmpty());
}

TEST (DropHint, IconIsDimmedAboveTheTextsAndGivesWayInAShortPlace)
{
    DropHint hint;
    hint.setTypeNames (todaysTypes);

    // The hint's height and the icon height expected there.
    struct Case
    {
        int height;
        float iconHeight;
    };

    // The icon is 64 high where there is room, smaller in a short place, gone
    // where only the two lines fit (44 high, with 8 between icon and text
    // and as much again below).
    const Case cases[] = { { 457, 64.0f }, { 229, 64.0f }, { 80, 20.0f }, { 56, 0.0f } };

    for (const auto& c : cases)
    {
        hint.setBounds (0, 0, 400, c.height);
        const auto painting = qentest::recordPainting (hint);

        juce::Rectangle<float> icon;

        // The icon's box is the union of every recorded shape. It stays empty when no shape is
        // drawn, as in the 56-high case.
        for (const auto& shape : painting.shapes)
            icon = icon.isEmpty() ? shape.bounds : icon.getUnion (shape.bounds);

        EXPECT_NEAR (icon.getHeight(), c.iconHeight, 0.5f) << c.height;

        ASSERT_EQ (painting.texts.size(), 2u) << c.height;
        // Recorded characters leave out spaces, so the message is compared with its spaces
        // removed.
        EXPECT_EQ (painting.texts[0].characters, DropHint::message.removeCharacters (" ")) << c.height;
        EXPECT_EQ (painting.texts[1].characters, "WAV,AIFF,FLAC,MP3andOGG") << c.height;

        for (const auto& text : painting.texts)
        {
            EXPECT_TRUE (hint.getLocalBounds().toFloat().contains (text.ink)) << c.height;
            EXPECT_GE (text.ink.getY(), icon.getBottom()) << c.height;
            EXPECT_EQ (text.horizontalScale, 1.0f) << c.height;
        }

        // The icon and the texts are centred together (the letters' ink lies a
        // few pixels inside their lines), and the icon is dimmed: grey, never white.
        const auto top = icon.isEmpty() ? painting.texts[0].ink.getY() : icon.getY();
        // Midpoint of the icon top (or the first text, with no icon) and the second text's bottom.
        // For 457 high it must lie within 5 of 228.5.
        EXPECT_NEAR ((top + painting.texts[1].ink.getBottom()) / 2.0f, (float) c.height / 2.0f, 5.0f) << c.height;

        if (icon.isEmpty())
            continue;

        const auto image = qentest::render (hint);
        auto brightest = 0;

        // Brightest alpha anywhere in the icon's box of the rendered image.
        for (int y = (int) icon.getY(); y < (int) icon.getBottom(); ++y)
            for (int x = (int) icon.getX(); x < (int) icon.getRight(); ++x)
                brightest = juce::jmax (brightest, (int) image.getPixelAt (x, y).getAlpha());

        // Alpha between 40 and 100: drawn, but well short of an opaque 255.
        EXPECT_GT (brightest, 40) << c.height;
        EXPECT_LT (brightest, 100) << c.height;
    }
}
