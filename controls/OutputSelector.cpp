#include "controls/OutputSelector.h"
#include "output/OutputTable.h"

namespace
{
    constexpr int firstItemId = 100;

    // The choice starts at a fixed place; the label ends a little before it, and
    // the choice leaves room for the arrow: 4 of space, 10 of arrow, 2 to spare.
    constexpr int choiceLeft = 100;
    constexpr int labelGap = 5;
    constexpr int arrowRoom = 16;
}

OutputSelector::OutputSelector()
{
    setRepaintsOnMouseActivity (true);
}

void OutputSelector::mouseUp (const juce::MouseEvent& e)
{
    if (menuShowing || ! isEnabled() || ! e.mods.isLeftButtonDown())
        return;

    menuShowing = true;

    juce::PopupMenu menu;

    for (int choice = 0; choice < OutputTable::numRows; ++choice)
        if (mp3Available || ! OutputTable::isMp3 (choice))
            menu.addItem (firstItemId + choice, OutputTable::getText (choice), true, choice == selectedChoice);

    const auto chosen = menu.showAt (getScreenBounds()) - firstItemId;

    if (juce::isPositiveAndBelow (chosen, OutputTable::numRows))
        selectedChoice = chosen;

    repaint();

    // The mouse-up that dismissed the menu over the selector must not reopen it.
    juce::Timer::callAfterDelay (150, [safeThis = juce::Component::SafePointer<OutputSelector> (this)]
    {
        if (safeThis != nullptr)
            safeThis->menuShowing = false;
    });
}

bool OutputSelector::hitTest (int x, int)
{
    return x < clickableWidth;
}

void OutputSelector::paint (juce::Graphics& g)
{
    // The label and the choice are each fitted into their own part of the
    // control, so that neither runs into the other, the arrow or "Convert".
    const auto x0 = juce::jmin (getWidth(), choiceLeft);
    const auto labelBox = getLocalBounds().reduced (5).withRight (x0 - labelGap);
    const auto choiceBox = getLocalBounds().withLeft (x0).withTrimmedRight (arrowRoom);

    g.setColour (juce::Colours::white);
    qen::layoutFittedLine ("Convert to:", qen::Fonts::SpartanMB::semibold.withPointHeight (15.0f),
                           labelBox, juce::Justification::centredLeft).draw (g);

    const auto choice = qen::layoutFittedLine (OutputTable::getText (selectedChoice),
                                               qen::Fonts::SpartanMB::regular.withPointHeight (13.0f),
                                               choiceBox, juce::Justification::centredLeft);
    choice.draw (g);

    const auto textRight = choice.getNumGlyphs() > 0 ? std::ceil (choice.getBoundingBox (0, -1, true).getRight())
                                                     : (float) x0;

    g.setColour (isEnabled() && isMouseOver (false) ? qen::QENColours::menuBG : juce::Colours::white);

    const auto a = textRight + 4.0f;
    juce::Path arrow;
    arrow.addTriangle (a, 11.0f, a + 10.0f, 11.0f, a + 5.0f, 19.0f);
    g.fillPath (arrow);

    clickableWidth = (int) (a + 12.0f);
}
