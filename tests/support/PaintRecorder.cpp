/*
 * Records what a paint draws, as lines of text and filled shapes, by painting into an image
 * through a subclass of the software renderer. The subclass keeps its own stack of transform and
 * fill. The stack is pushed and popped together with the renderer's saveState/restoreState and
 * transparency layers, so every recorded rectangle can be mapped into image coordinates.
 * Consecutive glyphs in one font along one baseline merge into one text, and any change of state
 * or other drawing ends that text. Glyph numbers are turned back into characters through a cache
 * kept per typeface.
 */
#include "support/PaintRecorder.h"

namespace qentest
{
    namespace
    {
        /** The character each glyph of a typeface draws, for the characters the
        application shows.
    */
        juce::juce_wchar characterOf (juce::Typeface& typeface, int glyph)
        {
            // The cache is keyed by typeface name and style. It is filled once per key on the
            // first lookup and lives for the whole test program.
            static std::map<std::pair<juce::String, juce::String>, std::map<int, juce::juce_wchar>> maps;
            auto& map = maps[{ typeface.getName(), typeface.getStyle() }];

            if (map.empty())
            {
                juce::String characters;

                for (juce::juce_wchar c = 0x21; c < 0x17f; ++c)
                    characters << juce::String::charToString (c);

                characters << juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93\xe2\x80\xa6")); // dash and ellipsis

                // Each character is laid out on its own and its first glyph is mapped to it.
                // emplace keeps the first character found, so a glyph shared by two characters
                // reads as the earlier one.
                for (const auto c : characters)
                {
                    juce::Array<int> glyphs;
                    juce::Array<float> offsets;
                    typeface.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);

                    if (! glyphs.isEmpty())
                        map.emplace (glyphs.getFirst(), c);
                }
            }

            const auto found = map.find (glyph);
            // A glyph of any character outside the list reads as '?'.
            return found != map.end() ? found->second : (juce::juce_wchar) '?';
        }

        /** The software renderer, noting what it draws. It keeps its own stack of the
        transform to the image and of the fill, which the renderer does not expose.
    */
        class RecordingContext : public juce::LowLevelGraphicsSoftwareRenderer
        {
        public:
            RecordingContext (const juce::Image& image, Painting& result)
                : juce::LowLevelGraphicsSoftwareRenderer (image), painting (result) {}

            void setOrigin (juce::Point<int> origin) override
            {
                LowLevelGraphicsSoftwareRenderer::setOrigin (origin);
                // The new translation is applied first and the earlier transform after it, so
                // state().transform always maps the current drawing coordinates to the image.
                // Example: setting origin (10, 0) twice gives a translation of (20, 0).
                state().transform = juce::AffineTransform::translation (origin).followedBy (state().transform);
                // A text must not run across a change of coordinates, so the current one ends
                // here.
                endText();
            }

            void addTransform (const juce::AffineTransform& t) override
            {
                LowLevelGraphicsSoftwareRenderer::addTransform (t);
                state().transform = t.followedBy (state().transform);
                endText();
            }

            void saveState() override
            {
                LowLevelGraphicsSoftwareRenderer::saveState();
                // Pushing right after the base call keeps both stacks in step; restoreState and
                // endTransparencyLayer pop them together the same way.
                push();
            }
            void restoreState() override
            {
                LowLevelGraphicsSoftwareRenderer::restoreState();
                pop();
            }
            void beginTransparencyLayer (float opacity) override
            {
                LowLevelGraphicsSoftwareRenderer::beginTransparencyLayer (opacity);
                push();
            }
            void endTransparencyLayer() override
            {
                LowLevelGraphicsSoftwareRenderer::endTransparencyLayer();
                pop();
            }

            void setFill (const juce::FillType& fill) override
            {
                LowLevelGraphicsSoftwareRenderer::setFill (fill);
                state().fill = fill;
                endText();
            }

            void setOpacity (float opacity) override
            {
                LowLevelGraphicsSoftwareRenderer::setOpacity (opacity);
                // Only the fill's alpha changes, so a text goes on. With zero opacity, later
                // glyphs and shapes count as invisible and are not recorded.
                state().fill.setOpacity (opacity);
            }

            void fillRect (const juce::Rectangle<int>& r, bool replace) override
            {
                LowLevelGraphicsSoftwareRenderer::fillRect (r, replace);
                noteShape (r.toFloat());
            }

            void fillRect (const juce::Rectangle<float>& r) override
            {
                LowLevelGraphicsSoftwareRenderer::fillRect (r);
                noteShape (r);
            }

            void fillRectList (const juce::RectangleList<float>& list) override
            {
                LowLevelGraphicsSoftwareRenderer::fillRectList (list);
                // A list of rectangles is recorded as a single shape covering all of them.
                noteShape (list.getBounds());
            }

            void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
            {
                LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
                // With t applied, the bounds are still in drawing coordinates; noteShape maps them
                // into the image.
                noteShape (path.getBoundsTransformed (t));
            }

            void drawLine (const juce::Line<float>& line) override
            {
                LowLevelGraphicsSoftwareRenderer::drawLine (line);
                // A line is recorded as the rectangle spanned by its end points. A horizontal or
                // vertical line spans an empty rectangle, which noteShape drops.
                noteShape (juce::Rectangle<float> (line.getStart(), line.getEnd()));
            }

            void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
            {
                LowLevelGraphicsSoftwareRenderer::drawImage (image, t);
                // Images are not recorded, but they still end a text, since something other than a
                // glyph was drawn.
                endText();
            }

            void drawGlyph (int glyph, const juce::AffineTransform& t) override
            {
                LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, t);

                const auto& font = getFont();
                auto typeface = font.getTypefacePtr();

                // A glyph drawn with an invisible fill, or in a font without a typeface, is left
                // out. It neither starts nor ends a text.
                if (typeface == nullptr || state().fill.isInvisible())
                    return;

                juce::Path outline;
                typeface->getOutlineForGlyph (glyph, outline);
                // The glyph's outline is scaled by the font height, widened by the horizontal
                // scale, placed by t, then mapped into the image. Example: height 12 and scale 0.5
                // give a factor of 6 across and 12 up.
                const auto toImage = juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight())
                                         .followedBy (t)
                                         .followedBy (state().transform);
                const auto ink = outline.getBoundsTransformed (toImage);
                // The origin stays in drawing coordinates. It is only compared with the previous
                // glyph's origin, and endText separates any two glyphs whose coordinates differ.
                const auto origin = juce::Point<float>().transformedBy (t);

                if (! continuesText (font, origin))
                {
                    // A new text starts with no characters yet. Its clip is taken when its first
                    // glyph is drawn.
                    painting.texts.push_back ({ {}, ink, getClipBounds().toFloat().transformedBy (state().transform), font.getHeight(), font.getHorizontalScale() });
                    textFont = font;
                }

                // Whether the text is new or continues, back() is the text this glyph belongs to.
                auto& text = painting.texts.back();
                text.characters << juce::String::charToString (characterOf (*typeface, glyph));
                text.ink = text.ink.getUnion (ink);
                lastGlyphOrigin = origin;
            }

        private:
            struct State
            {
                juce::AffineTransform transform;
                juce::FillType fill { juce::Colours::black };
            };

            State& state() { return states.back(); }
            void push()
            {
                states.push_back (states.back());
                endText();
            }
            void pop()
            {
                // The bottom state is never popped, so state() always has an element, even when
                // restores outnumber saves.
                if (states.size() > 1) states.pop_back();
                endText();
            }
            void endText() { textFont.reset(); }

            // A text goes on in the same font along the same baseline, left to right,
            // with nothing else drawn in between.
            bool continuesText (const juce::Font& font, juce::Point<float> origin) const
            {
                // Example: glyphs at x 0, 7 and 14 on y 10 form one text. A next glyph at x 3, or
                // one at y 22, starts another.
                return textFont.has_value() && *textFont == font
                    && origin.y == lastGlyphOrigin.y && origin.x > lastGlyphOrigin.x;
            }

            void noteShape (juce::Rectangle<float> bounds)
            {
                // Any shape ends the current text, even one that goes unrecorded.
                endText();

                // Shapes with an invisible fill or empty bounds are not recorded.
                if (! state().fill.isInvisible() && ! bounds.isEmpty())
                    painting.shapes.push_back ({ bounds.transformedBy (state().transform),
                                                 getClipBounds().toFloat().transformedBy (state().transform) });
            }

            Painting& painting;
            std::vector<State> states { State() };
            std::optional<juce::Font> textFont;
            juce::Point<float> lastGlyphOrigin;
        };
    }

    Painting recordPainting (int width, int height, const std::function<void (juce::Graphics&)>& paint)
    {
        Painting painting;
        // The image is at least 1 by 1 pixels, so a component of zero size still has something to
        // paint into. It starts fully transparent.
        juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
        RecordingContext context (image, painting);
        juce::Graphics g (context);
        // The painting is filled in through the context's reference while paint runs.
        paint (g);
        return painting;
    }

    Painting recordPainting (juce::Component& component)
    {
        return recordPainting (component.getWidth(), component.getHeight(),
                               [&component] (juce::Graphics& g) { component.paintEntireComponent (g, true); });
    }

} // namespace qentest
