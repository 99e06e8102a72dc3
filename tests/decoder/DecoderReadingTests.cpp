#include "formats/FormatRegistry.h"
#include "screening/DecoderFormat.h"
#include "screening/DecoderReader.h"
#include "screening/InputScreen.h"
#include "formats/InputType.h"
#include "support/SoundFiles.h"

#include <csignal>

namespace
{
    constexpr int rate = 44100;
    constexpr juce::int64 sourceFrames = 145530;    // 3.3 s, whole in every encoder's records
    constexpr int oneStep = 1 << 16;   // one 16-bit step in 32-bit samples

    const FormatRegistry& getRegistry()
    {
        static const FormatRegistry registry (juce::File {}, juce::File (QEN_DECODER_PATH));
        return registry;
    }

    /** A file made by ffmpeg from a WAV, and what reading it must give. */
    struct Case
    {
        const char* name;
        const char* encoding;
        bool isLossless;
        bool recordsLength;     // its length is the source's, lined up with it
        int expectedRate;
        unsigned int expectedBits;
        const char* coding;
    };

    const Case cases[] = {
        { "memo.m4a",   "-c:a aac -b:a 128k",     false, true,  44100, 32, "AAC" },
        { "track.m4a",  "-c:a alac",              true,  true,  44100, 16, "ALAC" },
        { "note.opus",  "-c:a libopus",           false, true,  48000, 32, "Opus" },
        { "voice.ogg",  "-c:a libopus",           false, true,  48000, 32, "Opus" },
        { "clip.webm",  "-c:a libvorbis",         false, false, 44100, 32, "Vorbis" },
        { "old.WMA",    "-c:a wmav2",             false, false, 44100, 32, "WMA 2" },
        { "arch.wv",    "-c:a wavpack",           true,  true,  44100, 16, "WavPack" },
        { "arch.mka",   "-c:a flac",              true,  true,  44100, 16, "FLAC" },
        { "radio.aac",  "-c:a aac",               false, false, 44100, 32, "AAC" },
        { "film.mp4",   "-c:a aac -c:v mpeg4",    false, true,  44100, 32, "AAC" },
        { "flac.ogg",   "-c:a flac",              true,  true,  44100, 16, "FLAC" },
        { "apple.caf",  "-c:a alac",              true,  true,  44100, 16, "ALAC" },
        { "dolby.ac3",  "-c:a ac3",               false, false, 44100, 32, "AC-3" },
    };

    void encode (const juce::File& source, const juce::File& file, const juce::String& encoding)
    {
        // A video gets a picture stream too, which the helper never decodes.
        const auto picture = encoding.contains ("-c:v") ? "-f lavfi -i testsrc=size=64x48:rate=10 -shortest " : "";
        const auto result = qentest::runCommand ("ffmpeg -v error -y -i " + qentest::quoted (source.getFullPathName()) + " "
                                                 + picture + encoding + " " + qentest::quoted (file.getFullPathName()));
        ASSERT_EQ (result.exitCode, 0) << file.getFileName();
    }

    /** A source of frames in channels, encoded by ffmpeg into file, which is then
        opened as the engine opens it (a null reader when refused, failing the test).
    */
    std::unique_ptr<juce::AudioFormatReader> makeAndOpen (const juce::File& source, juce::int64 frames, int channels,
                                                          const juce::File& file, const juce::String& encoding)
    {
        qentest::makeSource (source, frames, rate, channels, 16);
        encode (source, file, encoding);

        juce::String refusal;
        auto reader = getRegistry().openReader (file, InputType::decoded, &refusal);
        EXPECT_NE (reader, nullptr) << refusal;
        return reader;
    }

    /** Every frame of a reader as 32-bit integers (floats' bits for a float reader), interleaved. */
    std::vector<int> readAll (juce::AudioFormatReader& reader)
    {
        const auto frames = (int) reader.lengthInSamples;
        juce::AudioBuffer<float> buffer (2, frames);
        const auto ok = reader.read (reinterpret_cast<int* const*> (buffer.getArrayOfWritePointers()), 2, 0, frames, true);
        EXPECT_TRUE (ok);

        std::vector<int> samples;

        for (int i = 0; i < frames; ++i)
            for (int channel = 0; channel < 2; ++channel)
                samples.push_back (reinterpret_cast<const int*> (buffer.getReadPointer (channel))[i]);

        return samples;
    }

    std::vector<int> toIntegers (const std::vector<int>& floatBits)
    {
        std::vector<int> samples;

        for (const auto bits : floatBits)
        {
            float value;
            std::memcpy (&value, &bits, sizeof (value));
            samples.push_back ((int) juce::jlimit (-2147483648.0, 2147483647.0, std::round ((double) value * 2147483648.0)));
        }

        return samples;
    }

    /** The largest difference between samples and the start of a reference at least as long. */
    int largestDifference (const std::vector<int>& samples, const std::vector<int>& reference)
    {
        auto worst = 0;

        for (size_t i = 0; i < samples.size() && i < reference.size(); ++i)
            worst = juce::jmax (worst, std::abs (samples[i] - reference[i]));

        return worst;
    }

    class DecoderReadingTest : public ::testing::TestWithParam<Case>
    {
    protected:
        void SetUp() override
        {
            qentest::makeSource (source, sourceFrames, rate, 2, 16);
            encode (source, file, GetParam().encoding);
        }

        qentest::TemporaryFolder folder;
        juce::File source = folder.getChildFile ("source.wav");
        juce::File file = folder.getChildFile (GetParam().name);
    };
}

TEST_P (DecoderReadingTest, GivesTheSoundTheFileHolds)
{
    const auto& c = GetParam();
    const auto type = getRegistry().getTypeOf (file);
    juce::String refusal;
    const auto reader = getRegistry().openReader (file, type, &refusal);
    ASSERT_NE (reader, nullptr) << refusal;

    EXPECT_EQ (reader->sampleRate, c.expectedRate);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, c.expectedBits);
    EXPECT_EQ (reader->usesFloatingPointData, ! c.isLossless);
    EXPECT_EQ (reader->metadataValues[DecoderReader::codingKey], c.coding);

    if (c.recordsLength)
    {
        EXPECT_EQ (reader->lengthInSamples, juce::roundToInt ((double) sourceFrames * c.expectedRate / rate));
    }

    auto samples = readAll (*reader);

    if (c.isLossless)
    {
        EXPECT_EQ (samples, qentest::decodeStereo (source));
        return;
    }

    // ffmpeg's own decode, over the length the file records.
    samples = toIntegers (samples);
    const auto reference = qentest::decodeWithFfmpeg (file);
    ASSERT_GE (reference.size(), samples.size());
    EXPECT_LE (largestDifference (samples, reference), oneStep);
}

INSTANTIATE_TEST_SUITE_P (NewFormats, DecoderReadingTest, ::testing::ValuesIn (cases),
                          [] (const auto& test) { return juce::String (test.param.name).replace (".", "_").toStdString(); });

//==============================================================================
TEST (DecoderReading, AFileWithoutSoundIsRefusedWithThatReason)
{
    qentest::TemporaryFolder folder;
    const auto file = folder.getChildFile ("silent film.mp4");
    ASSERT_EQ (qentest::runCommand ("ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=10 -t 1 -c:v mpeg4 "
                                    + qentest::quoted (file.getFullPathName())).exitCode, 0);

    juce::String refusal;
    EXPECT_EQ (getRegistry().openReader (file, InputType::decoded, &refusal), nullptr);
    EXPECT_EQ (refusal, "No sound in this file");
}

TEST (DecoderReading, WithoutTheHelperItsTypesAreNotOffered)
{
    const FormatRegistry withoutHelper (juce::File {}, juce::File {});

    for (const auto* name : { "a.m4a", "b.OPUS", "c.mkv" })
    {
        EXPECT_EQ (withoutHelper.getTypeOf (juce::File ("/" + juce::String (name))), InputType::unknown) << name;
        EXPECT_EQ (getRegistry().getTypeOf (juce::File ("/" + juce::String (name))), InputType::decoded) << name;
    }
}

namespace
{
    /** The decoding helpers this process has started. */
    juce::StringArray findHelpers()
    {
        const auto listed = qentest::runCommand ("pgrep -x -P " + juce::String (getpid()) + " qen-decoder");
        return juce::StringArray::fromLines (listed.output.trim());
    }
}

TEST (DecoderReading, AHelperKilledMidFileFailsTheReadWithTheReason)
{
    qentest::TemporaryFolder folder;
    const auto source = folder.getChildFile ("long.wav");
    const auto file = folder.getChildFile ("long.m4a");
    qentest::makeSource (source, 60 * rate, rate, 2, 16);
    encode (source, file, "-c:a alac");

    juce::String refusal;
    const auto* format = dynamic_cast<const DecoderFormat*> (getRegistry().getReadingFormat (InputType::decoded));
    const auto reader = format->openFile (file, refusal);
    ASSERT_NE (reader, nullptr) << refusal;

    juce::AudioBuffer<float> buffer (2, 4096);
    auto* const* channels = reinterpret_cast<int* const*> (buffer.getArrayOfWritePointers());
    ASSERT_TRUE (reader->read (channels, 2, 0, 4096, true));

    const auto helpers = findHelpers();
    ASSERT_EQ (helpers.size(), 1);
    ::kill (helpers[0].getIntValue(), SIGKILL);

    auto failed = false;

    for (juce::int64 position = 4096; position < reader->lengthInSamples && ! failed; position += 4096)
        failed = ! reader->readSamples (channels, 2, 0, position, 4096);

    EXPECT_TRUE (failed);
    EXPECT_EQ (dynamic_cast<const ReportsReadFailure&> (*reader).getReadFailure(), "The decoder was killed (signal 9)");
    EXPECT_TRUE (findHelpers().isEmpty());
}

TEST (DecoderReading, ReadingBackStartsTheHelperAgainAndGivesTheSameSound)
{
    qentest::TemporaryFolder folder;
    const auto reader = makeAndOpen (folder.getChildFile ("source.wav"), sourceFrames, 2, folder.getChildFile ("track.m4a"), "-c:a alac");
    ASSERT_NE (reader, nullptr);

    const auto first = readAll (*reader);
    EXPECT_EQ (readAll (*reader), first);
}

TEST (DecoderReading, TheHostileCorpusLeavesTheProgramAlive)
{
    const auto files = juce::File (QEN_CORPUS_FOLDER).getChildFile ("decoded").findChildFiles (juce::File::findFiles, false);
    ASSERT_FALSE (files.isEmpty());

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        const auto reader = getRegistry().openReader (file, getRegistry().getTypeOf (file));

        // Whole files read to their end; damaged ones may be refused, or fail
        // where their sound stops, but nothing else.
        if (file.getFileName().startsWith ("valid_"))
        {
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (readAll (*reader).size(), (size_t) reader->lengthInSamples * 2);
        }
        else if (reader != nullptr)
        {
            juce::AudioBuffer<float> buffer (2, 8192);

            for (juce::int64 position = 0; position < reader->lengthInSamples; position += buffer.getNumSamples())
                reader->read (&buffer, 0, buffer.getNumSamples(), position, true, true);
        }
    }

    EXPECT_TRUE (findHelpers().isEmpty());
}

TEST (DecoderReading, KnownSurroundIsMixedDownWithTheStandardCoefficients)
{
    qentest::TemporaryFolder folder;
    const auto file = folder.getChildFile ("surround.mka");
    const auto reader = makeAndOpen (folder.getChildFile ("surround.wav"), rate, 6, file, "-c:a flac -channel_layout 5.1");
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);

    // ffmpeg's own downmix of the same layout, through the same library.
    const auto mixed = qentest::runCommand ("ffmpeg -v error -i " + qentest::quoted (file.getFullPathName())
                                            + " -ac 2 -c:a pcm_s32le " + qentest::quoted (folder.getChildFile ("mixed.wav").getFullPathName()));
    ASSERT_EQ (mixed.exitCode, 0);
    EXPECT_EQ (readAll (*reader), qentest::decodeStereo (folder.getChildFile ("mixed.wav")));
}
