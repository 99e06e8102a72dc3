#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Where a window with a window manager's frame opens on a display, and how
    tall it can grow there, so that the whole frame, title bar included, lies
    in the display's usable area.

    The usable area and the frame are in the display's physical pixels (the
    window manager draws the frame and knows nothing of the application's
    scale); client areas are in logical pixels. Both count from the display's
    own top-left corner.

    The framework keeps the frame in whole logical pixels, rounded down, puts
    the frame's corner at the client's position less that, and reads the
    client's position back to the nearest logical pixel. A place is chosen only
    where the framework reads back the place it was given: its own later moves
    then leave the window where it was mapped.
*/
struct WindowPlacement
{
    /** A client area of up to wantedSize, as large as fits, centred with its
        frame; where not even that fits, the frame's top-left corner goes to
        the area's.
    */
    static juce::Rectangle<int> opening (juce::Rectangle<int> usableArea, juce::BorderSize<int> frame,
                                         double scale, juce::Point<int> wantedSize);

    /** The height of the tallest client area whose frame fits. */
    static int tallestClient (juce::Rectangle<int> usableArea, juce::BorderSize<int> frame, double scale);

    /** Where the framework puts the frame's top-left corner, in physical pixels,
        for a client area at this logical position.
    */
    static juce::Point<int> frameCorner (juce::Point<int> clientPosition, juce::BorderSize<int> frame, double scale);
};
