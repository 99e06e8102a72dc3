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

} // namespace qen
