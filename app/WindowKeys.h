#pragma once

#include "qen_utility/include_qen_utility.h"

/** The window's keyboard shortcuts, whatever has the focus: a table of key
    presses and what each does. It is listened to on the window, which every
    key reaches that no part of it uses, and on the parts that would take one
    of these keys for their own (the table takes Return for a selected row).
    An action returns false when it cannot act at that moment, as the mouse
    could not either; the key then goes on as if unbound.
*/
class WindowKeys : public juce::KeyListener
{
public:
    struct Binding
    {
        juce::KeyPress key;
        std::function<bool()> action;
    };

    explicit WindowKeys (std::vector<Binding> keyBindings);

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override;

private:
    const std::vector<Binding> bindings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowKeys)
};
