#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

// JUCE's message manager for the whole test program of the engine's parts, which
// opens no window: tests that need timers or change messages pump the message
// loop themselves.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
