#pragma once

#include <juce_core/juce_core.h>

/** The decoding helper's processes this test program started, by their ids. */
namespace qentest
{
    /** The helper's server. */
    juce::StringArray findHelperServers();

    /** The decodes the server runs for this program, each a child of its own. */
    juce::StringArray findHelperDecodes();
}
