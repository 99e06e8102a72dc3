#include "include_qen_utility.h"

namespace qen
{

    namespace
    {
        constexpr auto maxTooltipWidth = 400.0f;

        /** The head of line that fits in width: up to a slash where one fits,
            else as many characters as fit (at least one).
        */
        int fittingHead (const juce::String& line, const juce::Font& font, float width)
        {
            auto fits = 1;

            for (int end = 2; end <= line.length() && font.getStringWidthFloat (line.substring (0, end)) <= width; ++end)
                fits = end;

            const auto slash = line.substring (0, fits).lastIndexOfChar ('/');
            return slash > 0 ? slash + 1 : fits;
        }

        /** The text with each line that has no space to wrap at (a long path)
            broken where it fits, after a slash where it can be: a layout wraps
            only between words, and would draw such a line past its width.
        */
        juce::String breakUnwrappableLines (const juce::String& text, const juce::Font& font)
        {
            juce::StringArray lines;

            for (auto line : juce::StringArray::fromLines (text))
            {
                while (! line.containsChar (' ') && font.getStringWidthFloat (line) > maxTooltipWidth)
                {
                    const auto head = fittingHead (line, font, maxTooltipWidth);
                    lines.add (line.substring (0, head));
                    line = line.substring (head);
                }

                lines.add (line);
            }

            return lines.joinIntoString ("\n");
        }
    }

    juce::TextLayout layoutTooltipText (const juce::String& tip, juce::Colour colour)
    {
        const auto font = Fonts::SpartanMB::regular.withPointHeight (11.0f);
        const auto text = breakUnwrappableLines (tip, font);

        juce::AttributedString attributed;
        attributed.setJustification (juce::Justification::centred);
        attributed.setWordWrap (juce::AttributedString::byWord);
        attributed.setReadingDirection (juce::AttributedString::natural);
        attributed.setLineSpacing (0.0f);
        attributed.append (text, font, colour);

        juce::TextLayout layout;

        // Balancing evens out the last two lines: a tip of several lines (a path,
        // then a file's tags) would have its shorter line broken to match.
        // Those keep every line that fits whole instead.
        if (! text.containsChar ('\n'))
        {
            layout.createLayoutWithBalancedLineLengths (attributed, maxTooltipWidth);
            return layout;
        }

        auto widest = 0.0f;

        for (const auto& line : juce::StringArray::fromLines (text))
            widest = juce::jmax (widest, font.getStringWidthFloat (line));

        // A little room for rounding between the two measures.
        layout.createLayout (attributed, juce::jmin (maxTooltipWidth, std::ceil (widest) + 2.0f));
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
