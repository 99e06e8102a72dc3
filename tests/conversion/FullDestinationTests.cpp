#include "support/ConversionTestSupport.h"
#include "support/LimitedSpace.h"

#include "output/OutputTable.h"
#include "output/OutputFileStream.h"
#include "output/OutputSettings.h"

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace qentest;

namespace
{
    class FullDestination : public testing::TestWithParam<int>
    {};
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

    const LimitedSpace space (destination, 160 * 1024);
    std::cout << "The destination is bounded by " << (space.isMounted() ? "a small tmpfs" : "a file size limit") << ".\n";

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
    ASSERT_EQ (batch.model.size(), 1) << "only the file that did not fit stays listed";
    EXPECT_EQ (batch.model.getEntry (0).file, big);
    EXPECT_EQ (batch.model.getEntry (0).failure, space.isMounted() ? juce::String ("The disk is full")
                                                                   : OutputFile::describeError (EFBIG, destination));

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

// A failed output is removed, but only the file it created: whatever has
// taken its name since stays.
TEST (FullDestination, AFailedOutputRemovesOnlyTheFileItCreated)
{
    const TemporaryFolder parent;
    const auto folder = parent.getChildFile ("destination");
    ASSERT_TRUE (folder.createDirectory());
    const LimitedSpace space (folder, 64 * 1024);
    const std::vector<char> block (OutputFileStream::bufferSize, 'x');

    for (const auto replaced : { false, true })
    {
        OutputFile output (folder, "output", "wav");
        ASSERT_TRUE (output.isOpen());
        const auto partial = output.getFile();
        const auto movedAway = folder.getChildFile ("moved.wav");
        bool failed = false;

        {
            OutputFileStream stream (output);

            for (int i = 0; i < 16 && ! failed; ++i)
                failed = ! stream.write (block.data(), block.size());
        }

        ASSERT_TRUE (failed);
        EXPECT_TRUE (output.hasFailed());

        if (replaced)
        {
            // Emptying the moved file gives the space back for the new one.
            ASSERT_TRUE (partial.moveFileTo (movedAway));
            ASSERT_EQ (::truncate (movedAway.getFullPathName().toRawUTF8(), 0), 0);
            ASSERT_TRUE (partial.replaceWithText ("another file"));
        }

        EXPECT_FALSE (output.commit());
        EXPECT_EQ (partial.existsAsFile(), replaced);
        EXPECT_EQ (movedAway.existsAsFile(), replaced);
        EXPECT_FALSE (folder.getChildFile ("output.wav").exists()) << "a failed output takes no final name";

        if (replaced)
        {
            EXPECT_EQ (partial.loadFileAsString(), "another file");
        }

        movedAway.deleteFile();
        partial.deleteFile();
    }
}
