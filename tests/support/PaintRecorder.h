#pragma once

#include "qen_utility/include_qen_utility.h"

namespace qentest
{

    /** A line of text as a paint drew it, in the painted component's coordinates:
    the characters drawn (spaces draw nothing and are left out), the union of
    their outlines, and the clip they were drawn in.
*/
    struct PaintedText
    {
        juce::String characters;
        juce::Rectangle<float> ink, clip;
        float height = 0.0f, horizontalScale = 1.0f;
    };

    /** A visible filled shape (a fill, a path, a line): its bounds and its clip. */
    struct PaintedShape
    {
        juce::Rectangle<float> bounds, clip;
    };

    struct Painting
    {
        std::vector<PaintedText> texts;
        std::vector<PaintedShape> shapes;
    };

    /** Paints a component with its children, as the window would, through a
    rendering context that notes every glyph and every filled shape.
*/
    Painting recordPainting (juce::Component& component);

    /** The same for a paint function, into an area of the given size. */
    Painting recordPainting (int width, int height, const std::function<void (juce::Graphics&)>& paint);

} // namespace qentest
