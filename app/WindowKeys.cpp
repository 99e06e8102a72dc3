/*
 * Runs the action of the first binding whose key matches; its result says whether the key was
 * used.
 */
#include "app/WindowKeys.h"

WindowKeys::WindowKeys (std::vector<Binding> keyBindings)
    : bindings (std::move (keyBindings))
{
}

bool WindowKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    for (const auto& binding : bindings)
        if (binding.key == key)
            return binding.action();

    return false;
}
