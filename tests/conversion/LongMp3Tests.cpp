#include "support/ConversionTestSupport.h"

using namespace qentest;

namespace
{
    // Cancel and quitting must answer within half a second; the bound leaves room
    // for a loaded machine and is still far below the seconds the encoder takes.
    constexpr double responseBound = 1000.0;

    /** The bytes of the files in folder, hidden ones (the partial outputs) included. */
    juce::int64 getFolderSize (const juce::File& folder)
    {
        juce::int64 size = 0;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
            size += entry.getFileSize();

        return size;
    }

    class LongMp3 : public testing::Test
    {
    protected:
        void SetUp() override
        {
            QEN_SKIP_WITHOUT_MP3_ENCODER();
        }

        juce::File source (const juce::String& name, int seconds)
        {
            return makeSource (sources.getChildFile (name), (juce::int64) seconds * 44100, 44100, 2, 16);
        }

        bool hasEncoderRunning() const
        {
            const auto children = getChildProcesses();
            return std::any_of (children.begin(), children.end(), [] (auto& child) { return child.name == "lame"; });
        }

        const TemporaryFolder sources, destination;
        Batch batch;
    };
}

// The engine hands the encoder each block through a pipe that holds only a few
// seconds of sound, so the ring follows the encoder: the share of the file
// handed over is never far ahead of the share encoded, and the ring stands full
// only while the encoder takes its last pipeful, not for the whole encoding.
TEST_F (LongMp3, TheProgressFollowsTheEncoder)
{
    constexpr int seconds = 180;
    constexpr double bytesPerSecond = 128000 / 8.0;
    const auto file = source ("long.wav", seconds);
    batch.list ({ file });

    const auto start = juce::Time::getMillisecondCounterHiRes();
    double fullSince = 0, largestLead = 0;
    batch.start (destination.folder, mp3Cbr128);

    ASSERT_TRUE (pumpUntil ([&] {
        const auto length = batch.converter.getFileLength();
        const auto handedOver = length > 0 ? (double) batch.converter.getFramesDone() / (double) length : 0.0;
        const auto encoded = (double) getFolderSize (destination.folder) / (bytesPerSecond * seconds);
        largestLead = std::max (largestLead, handedOver - encoded);

        if (handedOver >= 1.0 && fullSince == 0)
            fullSince = juce::Time::getMillisecondCounterHiRes();

        return ! batch.converter.isConverting();
    },
                            240000));

    const auto total = juce::Time::getMillisecondCounterHiRes() - start;
    const auto full = juce::Time::getMillisecondCounterHiRes() - fullSince;
    std::cout << "The ring stood full for " << juce::roundToInt (full) << " ms of " << juce::roundToInt (total)
              << " ms; it ran ahead of the encoder by at most " << juce::roundToInt (largestLead * seconds) << " s of sound.\n";

    EXPECT_LT (full / total, 0.35);
    EXPECT_LT (largestLead * seconds, 20.0);
    EXPECT_EQ (decodedFrames (destination.getChildFile ("long.mp3")), (juce::int64) seconds * 44100);
}

// Cancel pauses, at once: the encoder stays, waiting for its input, and the
// next batch first feeds it the rest of the interrupted file, which comes out
// whole, in the folder and output it was begun with, and is not converted again.
TEST_F (LongMp3, CancelPausesTheEncoderAndTheNextBatchCompletesIt)
{
    const auto longFile = source ("long.wav", 120);
    const auto shortFile = source ("short.wav", 1);
    const TemporaryFolder second;
    batch.list ({ longFile, shortFile });
    batch.start (destination.folder, mp3Cbr320);
    ASSERT_TRUE (pumpUntil ([&] { return batch.converter.getFramesDone() > 8 * Converter::blockFrames; }, 60000));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    batch.cancel();
    const auto cancelled = juce::Time::getMillisecondCounterHiRes() - start;
    std::cout << "Cancel took " << juce::roundToInt (cancelled) << " ms.\n";
    EXPECT_LT (cancelled, responseBound);

    juce::Thread::sleep (1000);
    EXPECT_TRUE (hasEncoderRunning()) << "the encoder waits for the rest of its input";
    EXPECT_LT (batch.converter.getFramesDone(), batch.converter.getFileLength());

    batch.start (second.folder, mp3Cbr128);
    ASSERT_TRUE (batch.waitUntilFinished (240000));

    const auto interrupted = destination.getChildFile ("long.mp3");
    EXPECT_EQ (decodedFrames (interrupted), 120 * 44100);
    EXPECT_EQ (probe (interrupted).rate, 44100);
    EXPECT_EQ (hashFolder (destination.folder).size(), 1u);

    // The completed file has left the list: only the rest goes to the new folder.
    EXPECT_EQ (hashFolder (second.folder).size(), 1u);
    EXPECT_EQ (decodedFrames (second.getChildFile ("short.mp3")), 44100);
    EXPECT_FALSE (hasEncoderRunning());
}

// Quitting, or removing the entry of a cancelled file (which drops its resume),
// ends the encoder at once, reaps it and removes its partial output; nothing
// is left under a final name.
TEST_F (LongMp3, QuittingOrDroppingTheResumeEndsTheEncoder)
{
    enum class Way
    {
        quitWhileConverting,
        quitAfterCancel,
        removeAfterCancel
    };
    const auto longFile = source ("long.wav", 120);

    for (auto way : { Way::quitWhileConverting, Way::quitAfterCancel, Way::removeAfterCancel })
    {
        SCOPED_TRACE ((int) way);
        const TemporaryFolder output;
        auto quitting = way != Way::removeAfterCancel ? std::make_unique<Converter> (batch.registry, Converter::noPacing) : nullptr;
        auto& engine = quitting != nullptr ? *quitting : batch.converter;

        batch.list ({ longFile });
        engine.startBatch (batch.model, output.folder, mp3Cbr320);
        ASSERT_TRUE (pumpUntil ([&] { return engine.getFramesDone() > 4 * Converter::blockFrames; }, 60000));

        if (way != Way::quitWhileConverting)
        {
            engine.cancelBatch();
            juce::Thread::sleep (300);
            ASSERT_TRUE (hasEncoderRunning());
        }

        const auto start = juce::Time::getMillisecondCounterHiRes();

        if (way == Way::removeAfterCancel)
            batch.model.removeEntry (0);
        else
            quitting = nullptr;

        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        std::cout << "Ended in " << juce::roundToInt (elapsed) << " ms.\n";
        EXPECT_LT (elapsed, responseBound);
        EXPECT_TRUE (getChildProcesses().empty()) << describe (getChildProcesses());
        EXPECT_TRUE (hashFolder (output.folder).empty()) << "nothing is left of the output";
        batch.model.clear();
    }
}
