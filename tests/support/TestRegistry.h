#pragma once

#include "formats/FormatRegistry.h"

namespace qentest
{

    /** Which decoding helper a test reads with: none, or the one this build
        made. Never the one a package may have installed, so that a test gives
        the same answer on every machine.
    */
    enum class Helper
    {
        none,
        built
    };

    /** The helper's program for the choice; a file that does not exist for none. */
    juce::File findHelper (Helper helper);

    /** The registry the programs make, with the decoding helper stated. */
    class TestRegistry : public FormatRegistry
    {
    public:
        explicit TestRegistry (Helper helper)
            : FormatRegistry (findHelper (helper))
        {
        }
    };

} // namespace qentest
