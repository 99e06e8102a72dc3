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
        const auto font = Fonts::SpartanMB::regular.withPointHeight (11.0f);
        attributed.append (text, font, colour);

        constexpr auto maxWidth = 400.0f;
        juce::TextLayout layout;

        // Balancing evens out the last two lines: a tip of several lines (a path,
        // then a file's tags) would have its shorter line broken to match.
        // Those keep every line that fits whole instead.
        if (! text.containsChar ('\n'))
        {
            layout.createLayoutWithBalancedLineLengths (attributed, maxWidth);
            return layout;
        }

        auto widest = 0.0f;

        for (const auto& line : juce::StringArray::fromLines (text))
            widest = juce::jmax (widest, font.getStringWidthFloat (line));

        // A little room for rounding between the two measures.
        layout.createLayout (attributed, juce::jmin (maxWidth, std::ceil (widest) + 2.0f));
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
