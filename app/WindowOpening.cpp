#include "app/WindowOpening.h"

#include "app/WindowManagerLink.h"
#include "app/WindowPlacement.h"

namespace
{
    /** The part of a display a window may cover, in the display's physical pixels
        counted from its top-left corner: all of it less what the work area leaves
        out (panels, docks).
    */
    juce::Rectangle<int> usableArea (const juce::Displays::Display& display, std::optional<juce::Rectangle<int>> workArea)
    {
        const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (display.totalArea, &display);
        const auto usable = workArea ? physical.getIntersection (*workArea) : physical;
        return usable - display.topLeftPhysical;
    }
}

WindowOpening::WindowOpening (juce::ResizableWindow& windowToOpen, int clientWidth, int minimumClientHeight, int wantedClientHeight)
    : window (windowToOpen), width (clientWidth), minimumHeight (minimumClientHeight), wantedHeight (wantedClientHeight)
{
}

void WindowOpening::show()
{
    // Hidden on the desktop: the window exists for the window manager to
    // answer about, but is not mapped yet.
    window.addToDesktop();

    WindowManagerLink windowManager;
    const auto handle = (unsigned long) (juce::pointer_sized_uint) window.getWindowHandle();
    const auto frame = windowManager.frameExtents (handle).value_or (juce::BorderSize<int>());
    const auto workArea = windowManager.workArea();

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* main = displays.getPrimaryDisplay();

    // With no display to measure, the window opens at its minimum.
    if (main == nullptr)
    {
        limits = Limits { width, minimumHeight, minimumHeight };
        applyResizeLimits();
        window.setVisible (true);
        return;
    }

    const auto placed = WindowPlacement::opening (usableArea (*main, workArea), frame, main->scale, { width, wantedHeight });
    const auto client = placed + main->totalArea.getPosition();

    int tallest = client.getHeight();

    for (const auto& display : displays.displays)
        tallest = juce::jmax (tallest, WindowPlacement::tallestClient (usableArea (display, workArea), frame, display.scale));

    limits = Limits { client.getWidth(), juce::jmin (minimumHeight, client.getHeight()), tallest };
    window.setBounds (client);
    applyResizeLimits();

    const auto physicalClient = displays.logicalToPhysical (client, main);
    const auto frameCorner = WindowPlacement::frameCorner (placed.getPosition(), frame, main->scale)
                           + main->topLeftPhysical;

    windowManager.mapAt (handle, frameCorner, { physicalClient.getWidth(), physicalClient.getHeight() },
                         [this] { window.setVisible (true); });
}

void WindowOpening::applyResizeLimits()
{
    if (! limits)
        return;

    const auto frame = frameKnownToTheFramework();

    if (frame == frameOfLimits)
        return;

    frameOfLimits = frame;

    const auto frameWidth = limits->width + frame.getLeftAndRight();
    window.setResizeLimits (frameWidth, limits->minimumHeight + frame.getTopAndBottom(),
                            frameWidth, limits->maximumHeight + frame.getTopAndBottom());
}

juce::BorderSize<int> WindowOpening::frameKnownToTheFramework() const
{
    if (auto* peer = window.getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            return *frame;

    return {};
}
