#include "support/MouseInput.h"
#include "support/TestSupport.h"

namespace qentest
{

void showOnDesktop (juce::Component& component, juce::Point<int> screenPosition)
{
    component.setTopLeftPosition (screenPosition);
    component.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    component.setVisible (true);
    pumpUntil ([&component] { return component.isShowing(); }, 2000);
    pumpMessages (50);
}

void sendMouse (juce::Component& component, juce::Point<float> position, juce::ModifierKeys buttons)
{
    auto* peer = component.getPeer();
    jassert (peer != nullptr);

    const auto inPeer = peer->getComponent().getLocalPoint (&component, position);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, buttons,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis());
}

void click (juce::Component& component, juce::Point<float> position, juce::ModifierKeys button)
{
    sendMouse (component, position, button);
    sendMouse (component, position);
}

bool movePointerOnto (juce::Component& component, juce::Point<int> position)
{
    juce::Desktop::setMousePosition (component.localPointToGlobal (position));
    return pumpUntil ([&component] { return component.isMouseOver (false); }, 2000);
}

bool movePointerAway (juce::Component& component)
{
    juce::Desktop::setMousePosition ({ 5, 5 });
    return pumpUntil ([&component] { return ! component.isMouseOver (false); }, 2000);
}

juce::MouseEvent mouseUpEvent (juce::Component& component, juce::ModifierKeys buttons)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> position (5.0f, 5.0f);

    return { juce::Desktop::getInstance().getMainMouseSource(), position, buttons,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false };
}

} // namespace qentest
