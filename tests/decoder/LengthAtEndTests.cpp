#include "formats/FormatRegistry.h"
#include "formats/InputType.h"
#include "readers/LengthKnownAtEnd.h"
#include "support/SoundFiles.h"
#include "support/TestRegistry.h"

// A file whose container records no exact length is decoded once when its
// length may come at the end, as qenconvert converts: the helper sends the
// sound without counting it first, and the reader learns the length when the
// sound ends. It gives the frames the length counted first gives.
namespace
{
    struct Case
    {
        const char* name;
        const char* encoding;
    };

    const Case cases[] = {
        { "old.wma", "-c:a wmav2" },
        { "apple.caf", "-c:a alac" },
        { "radio.aac", "-c:a aac" },
        { "clip.webm", "-c:a libvorbis" },
    };

    constexpr int blockFrames = 4096;

    /** Reads the reader block by block until its length is known, as the engine
        does; every frame read up to that length, interleaved.
    */
    std::vector<int> readToTheEnd (juce::AudioFormatReader& reader)
    {
        juce::HeapBlock<int> left (blockFrames), right (blockFrames);
        int* channels[] = { left.get(), right.get() };
        std::vector<int> samples;

        for (juce::int64 position = 0; LengthKnownAtEnd::of (reader) < 0 && position < reader.lengthInSamples; position += blockFrames)
        {
            if (! reader.read (channels, 2, position, blockFrames, true))
            {
                ADD_FAILURE() << "a read failed at " << position;
                break;
            }

            const auto ended = LengthKnownAtEnd::of (reader);
            const auto frames = ended >= 0 ? (int) (ended - position) : blockFrames;

            for (int i = 0; i < frames; ++i)
                samples.insert (samples.end(), { left[i], right[i] });
        }

        return samples;
    }

    class LengthAtEndTest : public testing::TestWithParam<Case>
    {
    };
}

TEST_P (LengthAtEndTest, OneDecodeGivesTheSoundTheCountedLengthGives)
{
    const auto& c = GetParam();
    const qentest::TemporaryFolder folder;
    const auto source = qentest::makeSource (folder.getChildFile ("source.wav"), 100000, 44100, 2, 16);
    const auto file = folder.getChildFile (c.name);
    ASSERT_EQ (qentest::runCommand ("ffmpeg -v error -y -i " + qentest::quoted (source.getFullPathName()) + " " + c.encoding + " "
                                    + qentest::quoted (file.getFullPathName()))
                   .exitCode,
               0);

    const qentest::TestRegistry counting (qentest::Helper::built);
    const FormatRegistry atTheEnd (qentest::findHelper (qentest::Helper::built), DecoderFormat::Lengths::atTheEnd);
    const auto counted = counting.openReader (file, InputType::decoded);
    const auto decodedOnce = atTheEnd.openReader (file, InputType::decoded);
    ASSERT_TRUE (counted != nullptr && decodedOnce != nullptr);

    // The sound came before any count of it.
    EXPECT_EQ (decodedOnce->lengthInSamples, LengthKnownAtEnd::unknownLength);
    EXPECT_EQ (LengthKnownAtEnd::of (*counted), -1) << "a length counted first is not one that comes at the end";

    const auto samples = readToTheEnd (*decodedOnce);
    EXPECT_EQ (LengthKnownAtEnd::of (*decodedOnce), counted->lengthInSamples);
    ASSERT_EQ ((juce::int64) samples.size(), 2 * counted->lengthInSamples);

    juce::AudioBuffer<float> whole (2, (int) counted->lengthInSamples);
    ASSERT_TRUE (counted->read (reinterpret_cast<int* const*> (whole.getArrayOfWritePointers()), 2, 0, whole.getNumSamples(), true));

    for (int i = 0; i < whole.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            ASSERT_EQ (samples[(size_t) (2 * i + channel)], reinterpret_cast<const int*> (whole.getReadPointer (channel))[i]) << "frame " << i;

    // Reading past the end gives silence, and no failure.
    int tail[8] = { 1, 1, 1, 1, 1, 1, 1, 1 };
    int* tailChannels[] = { tail, tail + 4 };
    EXPECT_TRUE (decodedOnce->read (tailChannels, 2, counted->lengthInSamples + 10, 4, true));
    EXPECT_TRUE (std::all_of (std::begin (tail), std::end (tail), [] (int sample) { return sample == 0; }));
}

INSTANTIATE_TEST_SUITE_P (Containers, LengthAtEndTest, testing::ValuesIn (cases),
                          [] (const auto& test) { return juce::String (test.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyz").toStdString(); });
