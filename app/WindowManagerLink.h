#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

struct _XDisplay;

/** A connection of the application's own to the X display, to settle with the
    window manager where a top-level window goes before it is mapped.

    The framework learns the frame the window manager draws only once the window
    is mapped and reparented, and it reads the window's place back, and rewrites
    the window's size hints, while that happens: a placement made then races the
    window manager. Asked before mapping, the window manager tells the frame it
    will draw, and the window is mapped once, at its final place.

    Places and sizes are in the display's physical pixels. Without an X display
    or a window manager the answers are empty.
*/
class WindowManagerLink
{
public:
    WindowManagerLink();
    ~WindowManagerLink();

    /** The frame the window manager will draw around this unmapped top-level
        window, asked with _NET_REQUEST_FRAME_EXTENTS; empty if it cannot tell.
    */
    std::optional<juce::BorderSize<int>> frameExtents (unsigned long window);

    /** The work area of the current desktop (_NET_WORKAREA): the screen less the
        panels and docks.
    */
    std::optional<juce::Rectangle<int>> workArea();

    /** Gives the unmapped window the client size clientSize and puts it where
        the top-left corner of the frame the window manager will draw comes to
        frameCorner; then calls map, which maps it, and returns once the window
        manager has mapped it there.
    */
    void mapAt (unsigned long window, juce::Point<int> frameCorner, juce::Point<int> clientSize,
                const std::function<void()>& map);

private:
    bool supports (const char* protocol);
    std::optional<juce::BorderSize<int>> readFrameExtents (unsigned long window);
    std::vector<long> cardinals (unsigned long window, const char* property, long count);
    std::vector<long> longs (unsigned long window, const char* property, unsigned long type, long count);
    unsigned long atom (const char* name);

    _XDisplay* display = nullptr;
    unsigned long root = 0;

    JUCE_DECLARE_NON_COPYABLE (WindowManagerLink)
};
