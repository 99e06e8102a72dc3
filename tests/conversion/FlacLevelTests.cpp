#include "support/ConversionTestSupport.h"

using namespace qentest;

namespace
{
    struct LevelCase
    {
        int choice;
        int blockSize;      // libFLAC levels 0 to 2 use 1152 frames, 3 to 8 use 4096
        int minLpcOrder;    // level 0 predicts with fixed polynomials only
        int maxLpcOrder;    // levels 3 to 5 go up to order 8, levels 6 to 8 up to 12
    };

    const LevelCase levels[] = {
        { flacLow,    1152, 0, 0 },
        { flacMedium, 4096, 1, 8 },
        { flacHigh,   4096, 9, 12 },
    };

    // The highest order of the LPC subframes in flac's analysis of a file; 0 when there are none.
    int getMaxLpcOrder (const juce::File& file)
    {
        const auto analysis = file.withFileExtension (".ana");
        runCommand ("flac -s -f -a " + quoted (file.getFullPathName()) + " -o " + quoted (analysis.getFullPathName()));

        int maxOrder = 0;

        for (const auto& line : juce::StringArray::fromLines (analysis.loadFileAsString()))
            if (line.contains ("type=LPC"))
                maxOrder = std::max (maxOrder, line.fromFirstOccurrenceOf ("\torder=", false, false).getIntValue());

        return maxOrder;
    }
}

// Each FLAC choice is written at its own level, told apart by flac's tools from
// the files themselves.
TEST (FlacLevels, EachChoiceIsWrittenAtItsLevel)
{
    const TemporaryFolder folder;
    const auto source = makeSource (folder.getChildFile ("tones.wav"), 3 * 44100, 44100, 2, 16);

    for (const auto& level : levels)
    {
        const auto destination = folder.getChildFile (juce::String (level.choice));
        ASSERT_TRUE (destination.createDirectory());

        Batch batch;
        batch.list ({ source });
        batch.start (destination, level.choice);
        ASSERT_TRUE (batch.waitUntilFinished());

        const auto output = destination.getChildFile ("tones.flac");
        const auto path = quoted (output.getFullPathName());
        SCOPED_TRACE (output.getFileName() + " of choice " + juce::String (level.choice));

        EXPECT_EQ (runCommand ("metaflac --show-max-blocksize " + path).output.trim().getIntValue(), level.blockSize);
        EXPECT_EQ (runCommand ("flac -t -s " + path).exitCode, 0);

        const auto order = getMaxLpcOrder (output);
        EXPECT_GE (order, level.minLpcOrder);
        EXPECT_LE (order, level.maxLpcOrder);
    }
}
