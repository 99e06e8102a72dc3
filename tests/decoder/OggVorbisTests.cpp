#include "decoding_client/DecoderReader.h"
#include "support/SoundFiles.h"
#include "support/TestRegistry.h"

// Ogg Vorbis is decoded by the helper's FFmpeg where the helper is installed,
// and by libvorbis where it is not, or for the file list. Both must give the
// same file: the length libvorbisfile gives, and samples within one 16-bit step
// of each other. A chained file, which the helper's one header cannot
// describe, stays with libvorbisfile.
namespace
{
    using qentest::Helper;

    const qentest::TestRegistry& getRegistry (Helper helper)
    {
        static const qentest::TestRegistry withHelper (Helper::built), withoutHelper (Helper::none);
        return helper == Helper::built ? withHelper : withoutHelper;
    }

    std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file, Helper helper,
                                                   FormatRegistry::Purpose purpose = FormatRegistry::Purpose::decoding)
    {
        const auto& registry = getRegistry (helper);
        juce::String refusal;
        auto reader = registry.openReader (file, registry.getTypeOf (file), &refusal, purpose);
        EXPECT_NE (reader, nullptr) << file.getFileName() << ": " << refusal;
        return reader;
    }

    bool isReadByHelper (const juce::AudioFormatReader& reader)
    {
        return reader.metadataValues.containsKey (DecoderReader::codingKey);
    }

    juce::AudioBuffer<float> readWhole (juce::AudioFormatReader& reader)
    {
        juce::AudioBuffer<float> sound ((int) reader.numChannels, (int) reader.lengthInSamples);
        EXPECT_TRUE (reader.read (&sound, 0, sound.getNumSamples(), 0, true, true));
        return sound;
    }

    float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        auto largest = 0.0f;

        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            for (int i = 0; i < a.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));

        return largest;
    }

    struct VorbisCase
    {
        const char* name;
        int rate, channels;
        juce::int64 frames;
        const char* encoder; // a command line from {in} to {out}
    };

    const VorbisCase vorbisCases[] = {
        { "oggenc stereo", 44100, 2, 132437, "oggenc -Q -q 6 -o {out} {in}" },
        // FFmpeg's demuxer trims 128 frames too many from the end of this one.
        { "oggenc mono at 48k, lowest quality", 48000, 1, 81600, "oggenc -Q -q 0 -o {out} {in}" },
        { "ffmpeg's libvorbis", 44100, 2, 100001, "ffmpeg -v error -y -i {in} -c:a libvorbis {out}" },
        { "sox", 22050, 2, 50000, "sox {in} -C 3 {out}" },
    };

    class OggVorbisTest : public testing::TestWithParam<VorbisCase>
    {
    };
}

TEST_P (OggVorbisTest, TheHelperGivesWhatLibvorbisGives)
{
    const auto& c = GetParam();
    const qentest::TemporaryFolder folder;
    const auto source = qentest::makeSource (folder.getChildFile ("source.wav"), c.frames, c.rate, c.channels, 16);
    const auto file = folder.getChildFile ("take.ogg");
    const auto encoding = juce::String (c.encoder).replace ("{in}", qentest::quoted (source.getFullPathName())).replace ("{out}", qentest::quoted (file.getFullPathName()));
    ASSERT_EQ (qentest::runCommand (encoding).exitCode, 0);

    const auto decoded = open (file, Helper::built), vorbis = open (file, Helper::none);
    ASSERT_TRUE (decoded != nullptr && vorbis != nullptr);

    EXPECT_TRUE (isReadByHelper (*decoded));
    EXPECT_FALSE (isReadByHelper (*vorbis));

    // The file list reads it in the engine's process: a helper's child per file
    // would slow the listing of a folder of them many times over.
    const auto listed = open (file, Helper::built, FormatRegistry::Purpose::listing);
    ASSERT_NE (listed, nullptr);
    EXPECT_FALSE (isReadByHelper (*listed));
    EXPECT_EQ (listed->lengthInSamples, c.frames);
    EXPECT_EQ (decoded->lengthInSamples, c.frames) << "libvorbisfile's length";
    ASSERT_EQ (decoded->lengthInSamples, vorbis->lengthInSamples);
    EXPECT_EQ (decoded->numChannels, vorbis->numChannels);
    EXPECT_EQ (decoded->sampleRate, vorbis->sampleRate);

    EXPECT_LE (largestDifference (readWhole (*decoded), readWhole (*vorbis)), 1.0f / 32768.0f) << "within one 16-bit step";
}

INSTANTIATE_TEST_SUITE_P (Encoders, OggVorbisTest, testing::ValuesIn (vorbisCases),
                          [] (const auto& test) { return juce::String (test.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789").toStdString(); });

TEST (OggVorbis, AChainedFileStaysWithLibvorbisfileAndReadsEveryLink)
{
    const qentest::TemporaryFolder folder;
    const auto first = qentest::makeSource (folder.getChildFile ("first.ogg"), 60000, 44100, 2, 16);
    const auto second = qentest::makeSource (folder.getChildFile ("second.ogg"), 40000, 44100, 2, 16);
    const auto chain = folder.getChildFile ("chain.ogg");
    ASSERT_EQ (qentest::runCommand ("cat " + qentest::quoted (first.getFullPathName()) + " " + qentest::quoted (second.getFullPathName()) + " > "
                                    + qentest::quoted (chain.getFullPathName()))
                   .exitCode,
               0);

    const auto reader = open (chain, Helper::built);
    ASSERT_NE (reader, nullptr);
    EXPECT_FALSE (isReadByHelper (*reader));
    EXPECT_EQ (reader->lengthInSamples, 100000);

    // One link alone is the helper's.
    const auto link = open (second, Helper::built);
    ASSERT_NE (link, nullptr);
    EXPECT_TRUE (isReadByHelper (*link));
    EXPECT_EQ (link->lengthInSamples, 40000);
}
