#pragma once

#include "qen_utility/include_qen_utility.h"

namespace qentest
{

    /** Puts a component on the virtual display as a window of its own, away from
    the middle of the screen where the pointer starts, and waits until it shows.
*/
    void showOnDesktop (juce::Component& component, juce::Point<int> screenPosition);

    /** Feeds the component's window a mouse event at a position in the component's
    own coordinates, as the window system would: the buttons held after the event.
*/
    void sendMouse (juce::Component& component, juce::Point<float> position, juce::ModifierKeys buttons = {});

    /** A press and a release of one button at a position. */
    void click (juce::Component& component, juce::Point<float> position, juce::ModifierKeys button);

    /** Moves the display's real pointer onto a point of the component and waits until
    the component knows it is under the pointer (or moves it away and waits for that).
*/
    bool movePointerOnto (juce::Component& component, juce::Point<int> position);
    bool movePointerAway (juce::Component& component);

    /** A mouse-up event with the given buttons, addressed straight to the component. */
    juce::MouseEvent mouseUpEvent (juce::Component& component, juce::ModifierKeys buttons);

} // namespace qentest
