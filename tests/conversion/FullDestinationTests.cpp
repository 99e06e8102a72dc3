#include "support/ConversionTestSupport.h"
#include "support/LimitedSpace.h"

#include "output/OutputTable.h"

using namespace qentest;

namespace
{
    class FullDestination : public testing::TestWithParam<int> {};
}

// The destination fills up in the middle of a file: the unfinished output is
// removed, the files before it and the sources are left as they were, and the
// batch goes on to the end, writing the later file the space suffices for.
TEST_P (FullDestination, TheUnfinishedOutputIsRemovedAndTheBatchGoesOn)
{
    const auto choice = GetParam();
    const TemporaryFolder sources, parent;
    const auto first = makeSource (sources.getChildFile ("first.wav"), 1000, 44100, 2, 16);
    // Noise, which no encoder compresses much, so that every output of it is far too big.
    const auto big = sources.getChildFile ("big.wav");
    ASSERT_EQ (runCommand ("sox -n -r 44100 -c 2 -b 16 " + quoted (big.getFullPathName()) + " synth 30 whitenoise vol 0.5").exitCode, 0);
    const auto last = makeSource (sources.getChildFile ("last.wav"), 2000, 44100, 2, 16);
    const auto destination = parent.getChildFile ("destination");
    ASSERT_TRUE (destination.createDirectory());

    const auto sourcesBefore = hashFolder (sources.folder);
    const auto mp3 = OutputTable::isMp3 (choice);
    Batch batch;

    if (mp3 && batch.converter.lameFormat == nullptr)
        GTEST_SKIP() << "no MP3 encoder";

    const LimitedSpace space (destination, 160 * 1024);
    std::cout << "The destination is bounded by " << (space.isMounted() ? "a small tmpfs" : "a file size limit") << ".\n";

    // The MP3 encoder writes everything to a temporary file first, which a full
    // destination leaves alone but a limit on every file's size does not.
    if (mp3 && ! space.isMounted())
        GTEST_SKIP() << "a file size limit would bound the encoder's temporary file too";

    const auto earlier = destination.getChildFile ("earlier.txt");
    ASSERT_TRUE (earlier.replaceWithText ("an earlier file"));

    // The first output is complete before the second begins: what it holds then must stay.
    batch.list ({ first });
    batch.start (destination, choice);
    ASSERT_TRUE (batch.waitUntilFinished (60000));
    const auto before = hashFolder (destination);
    ASSERT_EQ (before.size(), 2u);

    batch.list ({ big, last });
    batch.start (destination, choice);
    ASSERT_TRUE (batch.waitUntilFinished (60000)) << "the batch ends";
    EXPECT_TRUE (batch.model->isEmpty());

    const auto after = hashFolder (destination);

    for (const auto& [name, hash] : before)
        EXPECT_EQ (after.count (name) > 0 ? after.at (name) : juce::String(), hash) << name.toStdString();

    EXPECT_EQ (after.size(), 3u) << "nothing is left of the file that did not fit";
    EXPECT_EQ (hashFolder (sources.folder), sourcesBefore);

    const juce::String extension = OutputTable::find (choice)->extension;
    EXPECT_FALSE (destination.getChildFile ("big." + extension).exists());

    // soxi estimates an MP3's length from its bit rate.
    const auto lastOutput = probe (destination.getChildFile ("last." + extension));
    EXPECT_NEAR ((double) lastOutput.frames, 2000.0, mp3 ? 2 * 1152 : 0) << "the next file fits once the space is given back";
}

INSTANTIATE_TEST_SUITE_P (Outputs, FullDestination, testing::Values (wav16, aiff24, flacHigh, ogg128, mp3Cbr128));
