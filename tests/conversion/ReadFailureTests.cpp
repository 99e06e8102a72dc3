#include "support/ConversionTestSupport.h"

#include <unistd.h>

using namespace qentest;

namespace
{
    /** A source of noise, in the format of its extension, what happens to it,
        and what its output must be: only an intact source leaves an output.
    */
    struct ReadCase
    {
        const char* name;
        double cutWhileRead; // the fraction of the file left once the first block is converted; 0: none
        void (*damage) (juce::MemoryBlock& bytes);
        const char* failure; // in the listed reason; nullptr for an intact source
        int stopsNear;       // the second where reading stops, within the engine's block and
                             // the reader's buffer (four seconds of an MP3)
        bool isLossless;
    };

    // Long enough that no format is read into memory whole, and several blocks
    // of the engine long.
    constexpr int seconds = 20;

    void damageMiddleFrame (juce::MemoryBlock& bytes)
    {
        std::fill_n (static_cast<char*> (bytes.getData()) + bytes.getSize() / 2, 200, (char) 0x55);
    }

    void damageSignature (juce::MemoryBlock& bytes)
    {
        // "fLaC", the STREAMINFO block's header, then the MD5 in its last 16 bytes.
        static_cast<juce::uint8*> (bytes.getData())[4 + 4 + 18] ^= 0x01;
    }

    const char* const changed = "the file changed while it was converted";

    const ReadCase readCases[] = {
        { "intact.wav", 0.0, nullptr, nullptr, 0, true },
        { "intact.aiff", 0.0, nullptr, nullptr, 0, true },
        { "intact.flac", 0.0, nullptr, nullptr, 0, true },
        { "intact.mp3", 0.0, nullptr, nullptr, 0, false },
        { "intact.ogg", 0.0, nullptr, nullptr, 0, false },
        { "cut.wav", 0.4, nullptr, changed, 8, true },
        { "cut.aiff", 0.4, nullptr, changed, 8, true },
        { "cut.flac", 0.4, nullptr, changed, 8, true },
        { "cut.mp3", 0.5, nullptr, changed, 7, false },
        { "cut.ogg", 0.5, nullptr, changed, 8, false },
        { "damaged.flac", 0.0, damageMiddleFrame, "damaged FLAC data", 10, true },
        { "signature.flac", 0.0, damageSignature, "does not match the FLAC file's MD5 signature", 19, true },
    };

    class ReadFailure : public testing::TestWithParam<ReadCase>
    {};

    juce::File makeCaseSource (const TemporaryFolder& folder, const ReadCase& readCase)
    {
        const auto source = makeNoise (folder.getChildFile (readCase.name), seconds);

        if (readCase.damage != nullptr)
        {
            juce::MemoryBlock bytes;
            EXPECT_TRUE (source.loadFileAsData (bytes));
            readCase.damage (bytes);
            EXPECT_TRUE (source.replaceWithData (bytes.getData(), bytes.getSize()));
        }

        return source;
    }
}

// Each source is converted before an intact neighbour, the engine's slices
// called here so that a file can be cut at an exact point of its conversion.
// A source that cannot be read to its end leaves no output, not even a partial,
// and stays listed with its reason; the neighbour converts all the same. An
// intact lossless source comes out exactly.
TEST_P (ReadFailure, OnlyAWholeReadLeavesAnOutput)
{
    const auto& readCase = GetParam();
    const TemporaryFolder sources, destination;
    const auto source = makeCaseSource (sources, readCase);
    const auto neighbour = makeSource (sources.getChildFile ("neighbour.wav"), 1000, 44100, 2, 16);
    const auto expected = decodeStereo (source);

    Batch batch;
    batch.list ({ source, neighbour });
    batch.prepare (destination.folder, wav16);

    for (auto isCut = readCase.cutWhileRead == 0.0; batch.converter.runSlice() >= 0;)
    {
        if (! isCut && batch.converter.getFileIndex() == 0 && batch.converter.getFramesDone() > 0)
        {
            ASSERT_EQ (::truncate (source.getFullPathName().toRawUTF8(), (off_t) ((double) source.getSize() * readCase.cutWhileRead)), 0);
            isCut = true;
        }
    }

    const auto output = destination.getChildFile (source.getFileNameWithoutExtension() + ".wav");
    const auto failures = listedFailures (batch.model);

    if (readCase.failure == nullptr)
    {
        EXPECT_TRUE (failures.empty()) << failures.front().second;
        EXPECT_EQ (namesIn (destination.folder), juce::StringArray (output.getFileName(), "neighbour.wav"));

        if (readCase.isLossless)
            EXPECT_TRUE (decodeStereo (output) == expected) << "the output holds exactly the source's samples";
        else
            EXPECT_NEAR ((double) probe (output).frames, (double) decodedFrames (source), 1152.0);

        return;
    }

    ASSERT_EQ (failures.size(), 1u);
    const auto& [failed, reason] = failures.front();
    EXPECT_EQ (failed, source);
    EXPECT_TRUE (reason.contains (readCase.failure)) << reason;

    // "Could not read past 0:08: ...": where the block that failed begins.
    ASSERT_TRUE (reason.startsWith ("Could not read past 0:")) << reason;
    EXPECT_NEAR (reason.substring (22, 24).getIntValue(), readCase.stopsNear, 3) << reason;
    EXPECT_EQ (namesIn (destination.folder), juce::StringArray ("neighbour.wav")) << "no output, and no partial, is left";
}

INSTANTIATE_TEST_SUITE_P (Sources, ReadFailure, testing::ValuesIn (readCases),
                          [] (const auto& source) { return juce::String (source.param.name).replace (".", "_").toStdString(); });
