/*
 * Paints a component over a cleared, transparent image of its own size, for tests that check
 * pixels.
 */
#include "support/WindowTestSupport.h"

namespace qentest
{

    juce::Image render (juce::Component& component)
    {
        juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
        juce::Graphics g (image);
        component.paintEntireComponent (g, true);
        return image;
    }

} // namespace qentest
