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

    // Reached with Tab; a click leaves the focus where it was, so that Return
    // after choosing with the mouse still stands for "Convert".
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

void OutputSelector::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
        showMenu (false);
}

bool OutputSelector::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::spaceKey && key != juce::KeyPress::returnKey)
        return false;

    showMenu (true);
    return true;
}

void OutputSelector::focusGained (FocusChangeType)
{
    repaint();
}

void OutputSelector::focusLost (FocusChangeType)
{
    repaint();
}

void OutputSelector::showMenu (bool fromKeyboard)
{
    if (menuShowing || ! isEnabled())
        return;

    menuShowing = true;

    juce::PopupMenu menu;

    for (int choice = 0; choice < OutputTable::numRows; ++choice)
        menu.addItem (firstItemId + choice, OutputTable::getText (choice), true, choice == selectedChoice);

    auto options = juce::PopupMenu::Options().withTargetScreenArea (getScreenBounds());

    if (fromKeyboard)
        options = options.withInitiallySelectedItem (firstItemId + selectedChoice);

    const auto chosen = menu.showMenu (options) - firstItemId;

    if (juce::isPositiveAndBelow (chosen, OutputTable::numRows))
        selectedChoice = chosen;

    repaint();

    // The mouse-up that dismissed the menu over the selector must not reopen it.
    juce::Timer::callAfterDelay (150, [safeThis = juce::Component::SafePointer<OutputSelector> (this)] {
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
                           labelBox, juce::Justification::centredLeft)
        .draw (g);

    const auto choice = qen::layoutFittedLine (OutputTable::getText (selectedChoice),
                                               qen::Fonts::SpartanMB::regular.withPointHeight (13.0f),
                                               choiceBox, juce::Justification::centredLeft);
    choice.draw (g);

    const auto textRight = choice.getNumGlyphs() > 0 ? std::ceil (choice.getBoundingBox (0, -1, true).getRight())
                                                     : (float) x0;

    // The arrow lights up where the menu would open from: under the pointer or the keyboard focus.
    g.setColour (isEnabled() && (isMouseOver (false) || hasKeyboardFocus (false)) ? qen::QENColours::menuBG : juce::Colours::white);

    const auto a = textRight + 4.0f;
    juce::Path arrow;
    arrow.addTriangle (a, 11.0f, a + 10.0f, 11.0f, a + 5.0f, 19.0f);
    g.fillPath (arrow);

    clickableWidth = (int) (a + 12.0f);
}
