#include <gtest/gtest.h>

#include <dlfcn.h>

#include "qen_utility/include_qen_utility.h"

namespace
{
    // JUCE looks up the atoms a window manager creates without creating them,
    // and a window's set-up fails with an X error when one is missing, as on a
    // bare virtual display. This interns them on a connection of its own, open
    // for the whole run so that the display keeps them.
    class WindowManagerAtoms
    {
    public:
        WindowManagerAtoms()
        {
            if (x11 == nullptr)
                return;

            using OpenDisplay = void* (*) (const char*);
            using InternAtom = unsigned long (*) (void*, const char*, int);
            const auto openDisplay = (OpenDisplay) dlsym (x11, "XOpenDisplay");
            const auto internAtom = (InternAtom) dlsym (x11, "XInternAtom");

            if (openDisplay == nullptr || internAtom == nullptr || (display = openDisplay (nullptr)) == nullptr)
                return;

            for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                      "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
                internAtom (display, name, 0);
        }

        ~WindowManagerAtoms()
        {
            using CloseDisplay = int (*) (void*);

            if (display != nullptr)
                if (const auto closeDisplay = (CloseDisplay) dlsym (x11, "XCloseDisplay"))
                    closeDisplay (display);
        }

    private:
        void* const x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        void* display = nullptr;
    };
}

// JUCE's message manager and GUI for the whole test program of the window's
// parts; tests that need timers or change messages pump the message loop
// themselves.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    const WindowManagerAtoms atoms;
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
