#include <gtest/gtest.h>

#include "qen_utility/include_qen_utility.h"

#include <X11/Xlib.h>

// JUCE's message manager and GUI for the whole test program; tests that need
// timers or change messages pump the message loop themselves.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // As JUCE does in applications: an X error (such as a property the missing
    // window manager would have defined) must not end the program.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
