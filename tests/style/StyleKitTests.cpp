#include "support/ConversionTestSupport.h"
#include "support/WindowTestSupport.h"

#include "controls/CancelButton.h"
#include "controls/ConvertOverlay.h"
#include "controls/GoButton.h"
#include "controls/PercentDone.h"
#include "controls/FileTable.h"

namespace
{
    juce::Image renderAt (juce::Component& component, int width, int height)
    {
        component.setSize (width, height);
        return qentest::render (component);
    }
}

// Each colour of the palette where a control paints it plainly: the box of the
// conversion overlay, a tooltip, the two parts of a progress ring.
TEST (StyleKit, PaletteColoursShowInTheControls)
{
    qentest::Batch batch;
    ConvertOverlay overlay (batch.converter);
    EXPECT_EQ (renderAt (overlay, 400, 600).getPixelAt (52, 300).getARGB(), 0xFF222222u) << "darkGrey";

    qen::QENLaF laf;
    juce::Image tip (juce::Image::ARGB, 80, 24, true);
    {
        juce::Graphics g (tip);
        laf.drawTooltip (g, "A tip", 80, 24);
    }
    // Translucent on a transparent image, it comes back a little rounded.
    const auto tipGround = tip.getPixelAt (4, 12);
    EXPECT_EQ (tipGround.getAlpha(), 0xF0) << "menuBG";
    EXPECT_NEAR (tipGround.getRed(), 0xAA, 2) << "menuBG";
    EXPECT_EQ (tipGround.getRed(), tipGround.getGreen()) << "menuBG";
    EXPECT_EQ (tipGround.getRed(), tipGround.getBlue()) << "menuBG";

    PercentDone ring;
    ring.progress = 0.5f;
    const auto ringImage = renderAt (ring, 100, 100);
    EXPECT_EQ (ringImage.getPixelAt (75, 50).getARGB(), 0xFF1F95E8u) << "progressFG, the arc's right half";
    EXPECT_EQ (ringImage.getPixelAt (25, 50).getARGB(), 0xFF444444u) << "progressBG, the track's left half";
}

// Away from the pointer the buttons show their colours darkened by 0.4, and a
// hovered table row its ground brightened by 0.4: each channel divided by 1.4,
// or moved 1/1.4 of the way to 255.
TEST (StyleKit, ControlsDarkenAndBrightenTheirColoursByPointFour)
{
    qentest::Batch batch;
    batch.model.addFiles ({ "/nowhere/take.wav" });
    // Listed by the reading thread's walk; the button is ready once it is.
    ASSERT_TRUE (qentest::pumpUntil ([&batch] { return batch.model.size() == 1; }, 5000));

    GoButton goButton (batch.model, batch.converter);
    EXPECT_EQ (renderAt (goButton, 80, 30).getPixelAt (5, 5).getARGB(), 0xFF089019u) << "confirm darker";

    CancelButton cancelButton;
    EXPECT_EQ (renderAt (cancelButton, 80, 30).getPixelAt (5, 5).getARGB(), 0xFF9E1111u) << "cancel darker";

    FileTableModel rows (batch.model);
    rows.hoveredRow = 0;
    juce::Image row (juce::Image::ARGB, 100, 22, true);
    {
        juce::Graphics g (row);
        rows.paintRowBackground (g, 0, 100, 22, false);
    }
    // Painted at the row grounds' opacity of 0.3, which leaves the colour a little rounded.
    const auto ground = row.getPixelAt (50, 11);
    EXPECT_NEAR (ground.getRed(), 0x61, 2) << "darkGrey brighter";
    EXPECT_NEAR (ground.getGreen(), 0x61, 2) << "darkGrey brighter";
    EXPECT_NEAR (ground.getBlue(), 0x61, 2) << "darkGrey brighter";
}

TEST (StyleKit, FourWeightsOfSpartanMBAtHeight14)
{
    const std::pair<const qen::EmbeddedFont*, const char*> faces[] = {
        { &qen::Fonts::SpartanMB::regular, "Regular" },
        { &qen::Fonts::SpartanMB::semibold, "SemiBold" },
        { &qen::Fonts::SpartanMB::bold, "Bold" },
        { &qen::Fonts::SpartanMB::extrabold, "ExtraBold" },
    };

    for (const auto& [font, style] : faces)
    {
        EXPECT_EQ (font->get().getTypefaceName(), "Spartan MB");
        EXPECT_EQ (font->get().getTypefaceStyle(), style);
        EXPECT_FLOAT_EQ (font->get().getHeight(), 14.0f);
    }
}

TEST (StyleKit, PointHeightIsTheEmSize)
{
    const auto font = qen::Fonts::SpartanMB::semibold.withPointHeight (28.0f);
    EXPECT_NEAR (font.getHeightInPoints(), 28.0f, 0.01f);
}

TEST (StyleKit, IconsAreWhiteAfterRecolouring)
{
    for (auto [data, size] : { std::pair { BinaryData::add_svg, BinaryData::add_svgSize },
                               std::pair { BinaryData::not_supported_svg, BinaryData::not_supported_svgSize } })
    {
        auto icon = juce::Drawable::createFromImageData (data, (size_t) size);
        ASSERT_NE (icon, nullptr);
        icon->replaceColour (juce::Colours::black, juce::Colours::white);

        juce::Image image (juce::Image::ARGB, 100, 100, true);
        juce::Graphics g (image);
        icon->drawWithin (g, { 0.0f, 0.0f, 100.0f, 100.0f }, juce::RectanglePlacement::centred, 1.0f);

        // The frame's left edge is solid and white; the inner hole beside it is clear.
        EXPECT_EQ (image.getPixelAt (3, 50).getARGB(), 0xFFFFFFFFu);
        EXPECT_EQ (image.getPixelAt (15, 50).getAlpha(), 0);
    }
}

TEST (StyleKit, LogoIsAnRgbaPictureOf888By418)
{
    juce::MemoryInputStream data (BinaryData::logo_png, (size_t) BinaryData::logo_pngSize, false);
    const auto logo = juce::ImageFileFormat::loadFrom (data);
    ASSERT_TRUE (logo.isValid());
    EXPECT_EQ (logo.getWidth(), 888);
    EXPECT_EQ (logo.getHeight(), 418);
    EXPECT_TRUE (logo.hasAlphaChannel());
}
