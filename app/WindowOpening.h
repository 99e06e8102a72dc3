#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** Shows a resizable window with the native title bar for the first time: whole,
    frame included, in the usable area of the main display, centred there, at
    up to its wanted size; and keeps its resize limits counting the frame.

    The window is put on the desktop hidden, the window manager is asked for the
    frame it will draw, and the window is mapped once, at its final place and
    size, so that nothing is moved or laid out again while the window manager
    reparents it.
*/
class WindowOpening
{
public:
    /** The client area's size: width fixed, height between minimumHeight and what
        the tallest display holds, opening at wantedHeight where it fits.
    */
    WindowOpening (juce::ResizableWindow& window, int width, int minimumHeight, int wantedHeight);

    /** Places the window, which must not be on the desktop yet, and shows it. */
    void show();

    /** Applies the limits again when the framework's idea of the frame has
        changed; the window calls it whenever it moves or is resized.
    */
    void applyResizeLimits();

private:
    /** The frame as the framework knows it, in logical pixels: it applies the
        limits to the client area and this frame together.
    */
    juce::BorderSize<int> frameKnownToTheFramework() const;

    juce::ResizableWindow& window;
    const int width, minimumHeight, wantedHeight;

    struct Limits
    {
        int width = 0, minimumHeight = 0, maximumHeight = 0;
    };

    std::optional<Limits> limits;
    std::optional<juce::BorderSize<int>> frameOfLimits;

    JUCE_DECLARE_NON_COPYABLE (WindowOpening)
};
