#include "OutputTestSupport.h"
#include "support/TestRegistry.h"

#include "audioformats/FlacFormat.h"
#include "output/OutputChoice.h"

using namespace qentest;

namespace
{
    struct LevelCase
    {
        int choice;
        int blockSize;   // libFLAC levels 0 to 2 use 1152 frames, 3 to 8 use 4096
        int minLpcOrder; // level 0 predicts with fixed polynomials only
        int maxLpcOrder; // levels 3 to 5 go up to order 8, levels 6 to 8 up to 12
    };

    const LevelCase levels[] = {
        { flacLow, 1152, 0, 0 },
        { flacMedium, 4096, 1, 8 },
        { flacHigh, 4096, 9, 12 },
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

    // Every value of a depth up to 16 bits, or a sweep over the whole range of a
    // deeper one, in the top bits of 32-bit integers as JUCE's writers take them.
    std::vector<int> valuesOfDepth (int bits)
    {
        const auto steps = juce::jmin (1 << bits, 1 << 16);
        const auto stride = (1 << bits) / steps;
        std::vector<int> values;

        for (int i = 0; i < steps; ++i)
            values.push_back ((int) ((juce::uint32) (i * stride - (1 << (bits - 1))) << (32 - bits)));

        return values;
    }
}

// Each FLAC choice is written at its own level, told apart by flac's tools from
// the files themselves.
TEST (FlacLevels, EachChoiceIsWrittenAtItsLevel)
{
    const TemporaryFolder folder;
    const qentest::TestRegistry registry (qentest::Helper::none);
    const auto source = makeSource (folder.getChildFile ("tones.wav"), 3 * 44100, 44100, 2, 16);

    for (const auto& level : levels)
    {
        const auto destination = folder.getChildFile (juce::String (level.choice));
        ASSERT_TRUE (destination.createDirectory());

        const auto output = writeOutput (registry, level.choice, source, destination);
        const auto path = quoted (output.getFullPathName());
        SCOPED_TRACE (output.getFileName() + " of choice " + juce::String (level.choice));

        EXPECT_EQ (runCommand ("metaflac --show-max-blocksize " + path).output.trim().getIntValue(), level.blockSize);
        EXPECT_EQ (runCommand ("flac -t -s " + path).exitCode, 0);

        const auto order = getMaxLpcOrder (output);
        EXPECT_GE (order, level.minLpcOrder);
        EXPECT_LE (order, level.maxLpcOrder);
    }
}

// The writer makes a file at every depth it lists, 4 to 24 bits (those outside
// the streamable subset included), and at no other; an independent decoder gets
// back every sample bit for bit.
TEST (FlacDepths, EveryListedDepthIsWrittenExactlyAndNoOther)
{
    const TemporaryFolder folder;
    FlacFormat format;
    const auto depths = format.getPossibleBitDepths();

    EXPECT_EQ (depths.getFirst(), 4);
    EXPECT_EQ (depths.getLast(), 24);

    for (int bits = 1; bits <= 32; ++bits)
    {
        SCOPED_TRACE (juce::String (bits) + " bits");
        const auto file = folder.getChildFile (juce::String (bits) + ".flac");
        auto stream = file.createOutputStream();
        ASSERT_NE (stream, nullptr);

        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), 44100, 2, bits, {}, 5));
        ASSERT_EQ (writer != nullptr, depths.contains (bits));

        if (writer == nullptr)
            continue;

        stream.release();
        const auto values = valuesOfDepth (bits);
        std::vector<int> reversed (values.rbegin(), values.rend());
        const int* channels[] = { values.data(), reversed.data(), nullptr };
        ASSERT_TRUE (writer->write (channels, (int) values.size()));
        writer = nullptr;

        const auto decoded = decodeWithFfmpeg (file);
        ASSERT_EQ (decoded.size(), 2 * values.size());

        for (size_t i = 0; i < values.size(); ++i)
        {
            ASSERT_EQ (decoded[2 * i], values[i]) << "left, frame " << i;
            ASSERT_EQ (decoded[2 * i + 1], reversed[i]) << "right, frame " << i;
        }
    }
}
