#pragma once

#include "formats/InputType.h"

#include <juce_core/juce_core.h>

namespace qentest
{

    /** One file of the screening corpus that make_corpus.py generates, and what
    reading it must give, as its manifest says.
*/
    struct CorpusEntry
    {
        juce::String name;
        juce::File file;
        int type = InputType::unknown;
        bool readable = false;
        int channels = 0;
        double rate = 0.0;
        int bits = 0;
        juce::int64 frames = 0, tolerance = 0;
        double rms = 0.0;
        bool hasIntegerReference = false; // the reference file holds 32-bit integers, not floats
        bool hasUnreadableTags = false;   // its tags are malformed: lost, the sound read all the same

        /** The independent decoder's samples of the file, when it is lossless: 32-bit integers or floats, interleaved. */
        juce::File getReferenceFile() const { return file.withFileExtension (file.getFileExtension() + ".ref"); }

        /** Every entry of the corpus in the build folder (made by the test fixture before the tests run). */
        static std::vector<CorpusEntry> loadAll();

        /** The entries that a drop lists: all but the folder named like a sound
        file, which a drop walks into (it holds nothing).
    */
        static std::vector<CorpusEntry> loadDroppable();
    };

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr bool isSanitizerBuild = true;
#else
    constexpr bool isSanitizerBuild = false;
#endif

} // namespace qentest
