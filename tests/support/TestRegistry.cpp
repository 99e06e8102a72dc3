/*
 * Maps a Helper choice to the decoding program the registry is given.
 */
#include "support/TestRegistry.h"

namespace qentest
{

    juce::File findHelper (Helper helper)
    {
        return helper == Helper::built ? juce::File (QEN_DECODER_PATH) : juce::File();
    }

} // namespace qentest
