#include "support/TestSupport.h"

namespace
{
    struct DerivedColour
    {
        juce::Colour base;
        bool brighter;
        juce::uint32 expected;
    };

    // Darker divides each channel by 1.4, brighter moves it 1/1.4 of the way to 255.
    const DerivedColour derivedColours[] = {
        { qen::QENColours::confirm,  false, 0xFF089019 },
        { qen::QENColours::confirm,  true,  0xFF51D961 },
        { qen::QENColours::cancel,   false, 0xFF9E1111 },
        { qen::QENColours::cancel,   true,  0xFFE75A5A },
        { qen::QENColours::darkGrey, true,  0xFF616161 },
        { qen::QENColours::menuBG,   false, 0xF0797979 },
    };
}

TEST (StyleKit, PaletteValues)
{
    EXPECT_EQ (qen::QENColours::menuBG.getARGB(),          0xF0AAAAAAu);
    EXPECT_EQ (qen::QENColours::darkGrey.getARGB(),        0xFF222222u);
    EXPECT_EQ (qen::QENColours::buttonHighlight.getARGB(), 0xFF444444u);
    EXPECT_EQ (qen::QENColours::confirm.getARGB(),         0xFF0CCA23u);
    EXPECT_EQ (qen::QENColours::cancel.getARGB(),          0xFFDE1919u);
    EXPECT_EQ (qen::QENColours::progressBG.getARGB(),      0xFF444444u);
    EXPECT_EQ (qen::QENColours::progressFG.getARGB(),      0xFF1F95E8u);
}

TEST (StyleKit, DarkerAndBrighterByPointFour)
{
    for (const auto& c : derivedColours)
    {
        const auto derived = c.brighter ? c.base.brighter (0.4f) : c.base.darker (0.4f);
        EXPECT_EQ (derived.getARGB(), c.expected) << c.base.toDisplayString (true) << (c.brighter ? " brighter" : " darker");
    }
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
