#include <gtest/gtest.h>

#include <dlfcn.h>

#include "qen_utility/include_qen_utility.h"

namespace
{
    // JUCE looks up the atoms a window manager creates without creating them,
    // and a window's set-up fails with an X error when one is missing, as on a
    // bare virtual display. This interns them on a connection that stays open
    // for the whole run, so that the display keeps them.
    void internWindowManagerAtoms()
    {
        auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);

        if (x11 == nullptr)
            return;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        const auto openDisplay = (OpenDisplay) dlsym (x11, "XOpenDisplay");
        const auto internAtom = (InternAtom) dlsym (x11, "XInternAtom");
        auto* display = openDisplay != nullptr && internAtom != nullptr ? openDisplay (nullptr) : nullptr;

        if (display == nullptr)
            return;

        for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            internAtom (display, name, 0);
    }
}

// JUCE's message manager and GUI for the whole test program; tests that need
// timers or change messages pump the message loop themselves.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
