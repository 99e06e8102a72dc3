#include "support/ConversionTestSupport.h"

using namespace qentest;

// JUCE's LAME wrapper runs the encoder when the writer is deleted. A long source
// keeps lame busy for many seconds (past the wrapper's 10-second wait), and the
// MP3 must still come out whole.
TEST (LongMp3, TheEncoderRunsToTheEnd)
{
    const TemporaryFolder sources, destination;
    constexpr int rate = 48000;
    constexpr juce::int64 minutes = 24;
    const auto source = makeSource (sources.getChildFile ("long.wav"), minutes * 60 * rate, rate, 1, 8);

    Batch batch;

    if (batch.converter.lameFormat == nullptr)
        GTEST_SKIP() << "no MP3 encoder at " << Converter::lameEncoderPath;

    batch.list ({ source });
    batch.start (destination.folder, mp3Cbr128);
    ASSERT_TRUE (batch.waitUntilFinished (280000));

    const auto path = quoted (destination.getChildFile ("long.mp3").getFullPathName());
    auto described = juce::StringArray::fromTokens (runCommand ("ffprobe -v error -count_packets -select_streams a:0 "
                                                                "-show_entries stream=sample_rate,channels,nb_read_packets "
                                                                "-of csv=p=0 " + path).output.trim(), ",", "");
    described.removeEmptyStrings();
    ASSERT_EQ (described.size(), 3);
    EXPECT_EQ (described[0], juce::String (rate));
    EXPECT_EQ (described[1], "2");

    // Every MP3 frame of MPEG-1 holds 1152 frames; the encoder adds at most two frames of delay and padding.
    const auto seconds = described[2].getDoubleValue() * 1152.0 / rate;
    EXPECT_NEAR (seconds, (double) minutes * 60, 2 * 1152.0 / rate);
}
