#include "include_qen_utility.h"

namespace qen
{

    juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour)
    {
        juce::AttributedString attributed;
        attributed.setJustification (juce::Justification::centred);
        attributed.setWordWrap (juce::AttributedString::byWord);
        attributed.setReadingDirection (juce::AttributedString::natural);
        attributed.setLineSpacing (0.0f);
        attributed.append (text, Fonts::SpartanMB::regular.withPointHeight (11.0f), colour);

        juce::TextLayout layout;
        layout.createLayoutWithBalancedLineLengths (attributed, 400.0f);
        return layout;
    }

    juce::GlyphArrangement layoutFittedLine (const juce::String& text, const juce::Font& font,
                                             juce::Rectangle<int> box, juce::Justification justification)
    {
        // Spartan is a wide face: condensed to three quarters it still reads as an
        // ordinary one. Where even that is too wide a smaller height reads better,
        // down to 11 (about 8.5 points), which the eye still takes at a glance.
        constexpr auto minimumScale = 0.75f;
        constexpr auto smallestHeight = 11.0f;

        juce::GlyphArrangement glyphs;

        if (box.isEmpty())
            return glyphs;

        auto fitted = font;
        const auto narrowest = font.getStringWidthFloat (text.trim()) * minimumScale;
        const auto room = (float) box.getWidth();

        // Widths grow in proportion to the height: the height that fits follows from one measurement.
        if (narrowest >= room)
            fitted = font.withHeight (juce::jmax (smallestHeight, std::floor (font.getHeight() * room / narrowest)));

        glyphs.addFittedText (fitted, text, (float) box.getX(), (float) box.getY(), room, (float) box.getHeight(),
                              justification, 1, minimumScale);
        return glyphs;
    }

} // namespace qen
