// The framework's X headers, for its own connection to the display.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/WindowManagerLink.h"

#include <poll.h>

namespace
{
    // A window manager answers in milliseconds; the bound only keeps one that
    // never answers from holding up the start.
    constexpr juce::uint32 answerTimeoutMs = 3000;

    /** Reads this connection's events until one matches, or the time is up. */
    template <typename Matches>
    void waitForEvent (Display* display, Matches&& matches)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + answerTimeoutMs;

        for (;;)
        {
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);

                if (matches (event))
                    return;
            }

            const auto now = juce::Time::getMillisecondCounter();

            if (now >= deadline)
                return;

            pollfd connection { ConnectionNumber (display), POLLIN, 0 };
            poll (&connection, 1, (int) (deadline - now));
        }
    }

    /** Sends what the framework's connection still holds, so that its requests
        for the window reach the display before this connection's.
    */
    void flushFramework()
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;

        if (auto* framework = juce::XWindowSystem::getInstance()->getDisplay())
            XSync (framework, False);
    }
}

WindowManagerLink::WindowManagerLink()
    : display (XOpenDisplay (nullptr))
{
    if (display != nullptr)
        root = DefaultRootWindow (display);
}

WindowManagerLink::~WindowManagerLink()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

//==============================================================================
std::optional<juce::BorderSize<int>> WindowManagerLink::frameExtents (unsigned long window)
{
    if (display == nullptr || ! supports ("_NET_REQUEST_FRAME_EXTENTS"))
        return {};

    flushFramework();

    // Listening before asking: the answer is a change of the window's property.
    XSelectInput (display, window, PropertyChangeMask);

    if (auto known = readFrameExtents (window))
        return known;

    XEvent request {};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = atom ("_NET_REQUEST_FRAME_EXTENTS");
    request.xclient.format = 32;
    XSendEvent (display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush (display);

    const auto extents = atom ("_NET_FRAME_EXTENTS");
    std::optional<juce::BorderSize<int>> answer;

    waitForEvent (display, [&] (const XEvent& event) {
        if (event.type == PropertyNotify && event.xproperty.window == window && event.xproperty.atom == extents)
            answer = readFrameExtents (window);

        return answer.has_value();
    });

    return answer;
}

std::optional<juce::Rectangle<int>> WindowManagerLink::workArea()
{
    if (display == nullptr)
        return {};

    const auto current = cardinals (root, "_NET_CURRENT_DESKTOP", 1);
    const auto desktop = current.empty() ? 0 : (size_t) current.front();
    const auto areas = cardinals (root, "_NET_WORKAREA", 4 * (long) (desktop + 1));
    const auto first = areas.size() >= 4 * (desktop + 1) ? 4 * desktop : 0;

    if (areas.size() < first + 4)
        return {};

    return juce::Rectangle<int> ((int) areas[first], (int) areas[first + 1], (int) areas[first + 2], (int) areas[first + 3]);
}

void WindowManagerLink::mapAt (unsigned long window, juce::Point<int> frameCorner, juce::Point<int> clientSize,
                               const std::function<void()>& map)
{
    if (display == nullptr)
        return map();

    flushFramework();

    // North-west gravity, as the framework assumes whenever it moves the window:
    // the position names the frame's top-left corner.
    XSizeHints hints {};
    hints.flags = USPosition | USSize | PWinGravity;
    hints.x = frameCorner.x;
    hints.y = frameCorner.y;
    hints.width = clientSize.x;
    hints.height = clientSize.y;
    hints.win_gravity = NorthWestGravity;
    XSetWMNormalHints (display, window, &hints);
    XMoveResizeWindow (display, window, hints.x, hints.y, (unsigned int) hints.width, (unsigned int) hints.height);
    XSelectInput (display, window, StructureNotifyMask);
    XSync (display, False);

    map();
    flushFramework();

    // Meanwhile the framework handles none of the window's events: it would
    // rewrite the size hints that the window manager reads to place the window.
    waitForEvent (display, [window] (const XEvent& event) { return event.type == MapNotify && event.xmap.window == window; });
}

//==============================================================================
bool WindowManagerLink::supports (const char* protocol)
{
    const auto wanted = (long) atom (protocol);
    const auto supported = longs (root, "_NET_SUPPORTED", XA_ATOM, 4096);
    return std::find (supported.begin(), supported.end(), wanted) != supported.end();
}

std::optional<juce::BorderSize<int>> WindowManagerLink::readFrameExtents (unsigned long window)
{
    const auto extents = cardinals (window, "_NET_FRAME_EXTENTS", 4);

    if (extents.size() != 4)
        return {};

    // Stored as left, right, top, bottom.
    return juce::BorderSize<int> ((int) extents[2], (int) extents[0], (int) extents[3], (int) extents[1]);
}

std::vector<long> WindowManagerLink::cardinals (unsigned long window, const char* property, long count)
{
    return longs (window, property, XA_CARDINAL, count);
}

std::vector<long> WindowManagerLink::longs (unsigned long window, const char* property, unsigned long type, long count)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;

    if (XGetWindowProperty (display, window, atom (property), 0, count, False, type,
                            &actualType, &format, &items, &remaining, &data)
        != Success)
        return {};

    std::vector<long> values;

    // Xlib hands 32-bit items over as longs.
    if (data != nullptr && actualType == type && format == 32)
        values.assign ((const long*) data, (const long*) data + items);

    if (data != nullptr)
        XFree (data);

    return values;
}

unsigned long WindowManagerLink::atom (const char* name)
{
    return XInternAtom (display, name, False);
}
