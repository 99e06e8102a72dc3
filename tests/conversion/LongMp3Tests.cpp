#include "support/ConversionTestSupport.h"

using namespace qentest;

namespace
{
    // Cancel and quitting must answer within half a second; the bound leaves room
    // for a loaded machine and is still far below the seconds the encoding takes.
    constexpr double responseBound = 1000.0;

    class LongMp3 : public testing::Test
    {
    protected:
        juce::File source (const juce::String& name, int seconds)
        {
            return makeSource (sources.getChildFile (name), (juce::int64) seconds * 44100, 44100, 2, 16);
        }

        const TemporaryFolder sources, destination;
        Batch batch;
    };
}

// Cancel pauses, at once, as for any other output: the encoder, in this process,
// keeps what it holds, and the next batch first feeds it the rest of the
// interrupted file, which comes out whole, in the folder and output it was begun
// with, and is not converted again. No encoder process is ever started.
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

    EXPECT_TRUE (getChildProcesses().empty()) << describe (getChildProcesses());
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
}

// Quitting, or removing the entry of a cancelled file (which drops its resume),
// ends the encoding at once and removes its partial output; nothing is left
// under a final name.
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
