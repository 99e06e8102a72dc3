#pragma once

#include <juce_core/juce_core.h>

namespace qentest
{

    /** A fresh folder that is deleted with the object. */
    class TemporaryFolder
    {
    public:
        TemporaryFolder();
        ~TemporaryFolder();

        juce::File getChildFile (const juce::String& name) const { return folder.getChildFile (name); }

        const juce::File folder;
    };

} // namespace qentest
