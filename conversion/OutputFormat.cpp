/*
 * A selector painted as "Convert to:" followed by the current choice and a small arrow. A left
 * click pops a menu of OutputTable rows, leaving out MP3 rows unless mp3Available is set, and
 * stores the picked row in selectedChoice. paint() sets clickableWidth, which hitTest() uses, so
 * clicks to the right of the arrow pass through to what lies beneath.
 */
#include "conversion/OutputFormat.h"
#include "output/OutputTable.h"

namespace
{
    // JUCE's showAt() returns 0 when the menu is dismissed without a pick. With the ids offset,
    // that becomes -100 after subtraction, and the range check ignores it.
    constexpr int firstItemId = 100;
}

OutputFormat::OutputFormat()
{
    setRepaintsOnMouseActivity (true);
}

void OutputFormat::mouseUp (const juce::MouseEvent& e)
{
    // menuShowing blocks reopening while the menu is up and for a short while after it closes.
    if (menuShowing || ! isEnabled() || ! e.mods.isLeftButtonDown())
        return;

    menuShowing = true;

    juce::PopupMenu menu;

    for (int choice = 0; choice < OutputTable::numRows; ++choice)
        if (mp3Available || ! OutputTable::isMp3 (choice))
            menu.addItem (firstItemId + choice, OutputTable::getText (choice), true, choice == selectedChoice);

    // showAt() runs the menu modally and returns the picked item id.
    const auto chosen = menu.showAt (getScreenBounds()) - firstItemId;

    if (juce::isPositiveAndBelow (chosen, OutputTable::numRows))
        selectedChoice = chosen;

    repaint();

    // The mouse-up that dismissed the menu over the selector must not reopen it.
    juce::Timer::callAfterDelay (150, [safeThis = juce::Component::SafePointer<OutputFormat> (this)]
    {
        if (safeThis != nullptr)
            safeThis->menuShowing = false;
    });
}

bool OutputFormat::hitTest (int x, int)
{
    return x < clickableWidth;
}

void OutputFormat::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    g.setFont (qen::Fonts::SpartanMB::semibold.withPointHeight (15.0f));
    g.drawText ("Convert to:", getLocalBounds().reduced (5).toFloat(), juce::Justification::centredLeft, true);

    const auto text = OutputTable::getText (selectedChoice);
    const auto x0 = juce::jmin (getWidth(), 100);
    const auto font = qen::Fonts::SpartanMB::regular.withPointHeight (13.0f);
    g.setFont (font);
    g.drawText (text, x0, 0, getWidth() - x0, getHeight(), juce::Justification::centredLeft, true);

    const auto textWidth = std::ceil (font.getStringWidthFloat (text));

    g.setColour (isEnabled() && isMouseOver (false) ? qen::QENColours::menuBG : juce::Colours::white);

    const auto a = (float) x0 + textWidth + 4.0f;
    juce::Path arrow;
    arrow.addTriangle (a, 11.0f, a + 10.0f, 11.0f, a + 5.0f, 19.0f);
    g.fillPath (arrow);

    // For example, with x0 at 100 and text 60 pixels wide, the arrow starts at 164 and clicks
    // count up to x 176.
    clickableWidth = (int) (a + 12.0f);
}
