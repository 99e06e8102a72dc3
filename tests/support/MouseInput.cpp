/*
 * Drives components under X11 in three ways. It feeds synthetic mouse events straight into a
 * window's peer. It moves the real pointer and pumps the message loop until the component notices.
 * It builds mouse-up events addressed to a component. While waiting for the pointer, every poll
 * first sends the window a no-op client message through a separate Xlib connection. This makes
 * JUCE read X events that Xlib had already queued and that would otherwise wait for the next
 * event.
 */
#include "support/MouseInput.h"
#include "support/TestSupport.h"

#include <X11/Xlib.h>

namespace qentest
{

    namespace
    {
        /** JUCE reads its X connection only when the socket becomes readable, so
        events that Xlib queued during one of JUCE's own round trips (asking where
        the pointer is, for one) wait for the next event. This sends the window
        a message it ignores, from a connection of our own, to have them read.
    */
        void wakeWindow (juce::Component& component)
        {
            // The connection is opened once, on first use, and kept for the life of the process.
            // If no display can be opened, no wake-ups are sent and the waits rely on ordinary
            // pumping.
            static Display* const display = XOpenDisplay (nullptr);

            if (display == nullptr || component.getPeer() == nullptr)
                return;

            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = (Window) component.getPeer()->getNativeHandle();
            // The atom is created by name the first time it is used. Only the socket becoming
            // readable matters, not the message itself.
            event.xclient.message_type = XInternAtom (display, "QEN_TEST_WAKE_UP", False);
            event.xclient.format = 32;
            XSendEvent (display, event.xclient.window, False, NoEventMask, &event);
            XFlush (display);
        }

        bool pumpWithWakeUps (juce::Component& component, std::function<bool()> condition)
        {
            // The wake-up comes before each check, so each poll gives JUCE a reason to read its
            // queue. The wait gives up after 5000 ms and returns false.
            return pumpUntil ([&component, &condition] {
                wakeWindow (component);
                return condition();
            },
                              5000);
        }
    }

    void showOnDesktop (juce::Component& component, juce::Point<int> screenPosition)
    {
        component.setTopLeftPosition (screenPosition);
        component.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        component.setVisible (true);
        // Waits up to 2000 ms for the window to show, then pumps 50 ms more whatever the outcome.
        pumpUntil ([&component] { return component.isShowing(); }, 2000);
        pumpMessages (50);
    }

    void sendMouse (juce::Component& component, juce::Point<float> position, juce::ModifierKeys buttons)
    {
        auto* peer = component.getPeer();
        jassert (peer != nullptr);

        // The peer takes positions relative to its own top-level component, so a point in a child
        // component is converted first.
        const auto inPeer = peer->getComponent().getLocalPoint (&component, position);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    void click (juce::Component& component, juce::Point<float> position, juce::ModifierKeys button)
    {
        sendMouse (component, position, button);
        // The release passes no buttons, because the buttons given are those held after the event.
        sendMouse (component, position);
    }

    bool movePointerOnto (juce::Component& component, juce::Point<int> position)
    {
        // The point is converted to screen coordinates, since the real pointer is placed on the
        // screen.
        juce::Desktop::setMousePosition (component.localPointToGlobal (position));
        return pumpWithWakeUps (component, [&component] { return component.isMouseOver (false); });
    }

    bool movePointerAway (juce::Component& component)
    {
        juce::Desktop::setMousePosition ({ 5, 5 });
        // The wait ends once the component no longer counts itself under the pointer, ignoring its
        // children.
        return pumpWithWakeUps (component, [&component] { return ! component.isMouseOver (false); });
    }

    juce::MouseEvent mouseUpEvent (juce::Component& component, juce::ModifierKeys buttons)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> position (5.0f, 5.0f);

        // The mouse-down position and time equal the mouse-up ones, with one click and no drag.
        // The event therefore reads as a release exactly where the press happened.
        return { juce::Desktop::getInstance().getMainMouseSource(), position, buttons,
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false };
    }

} // namespace qentest
