#pragma once

#include "support/TestSupport.h"

#include "qen_utility/include_qen_utility.h"

namespace qentest
{

    /** Paints a component (and its children) into an ARGB image of its size. */
    juce::Image render (juce::Component& component);

} // namespace qentest
