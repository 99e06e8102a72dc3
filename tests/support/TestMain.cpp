#include <gtest/gtest.h>

#include "qen_utility/include_qen_utility.h"

// JUCE's message manager and GUI for the whole test program; tests that need
// timers or change messages pump the message loop themselves.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
