/*
 * Builds one sox-made file per row of sources in a shared temporary folder, decodes each once to
 * stereo integers and probes them, all before any test runs. Each test instance is one row of
 * OutputTable: it converts every source through a Batch into a fresh folder, probes and decodes
 * the outputs, and checks type, channels, rate, depth, length and samples against the source's
 * probe and decoding. The arrays sources, files, decoded, infos and the per-test results all share
 * one index i, so their order must stay the same. Hashing the source folder before and after
 * proves a conversion leaves its sources unchanged.
 */
#include "support/ConversionTestSupport.h"

#include "output/OutputTable.h"

using namespace qentest;

namespace
{
    // What an MP3 frame and the encoder's delay and padding may add or take.
    constexpr juce::int64 mp3Slack = 2600;

    // One input made by sox: its name, whose extension picks the format, its rate, channels, bits
    // and any extra sox arguments; lossless says whether its decoding can be compared sample for
    // sample.
    struct Source
    {
        const char* name;
        int rate, channels, bits;
        const char* soxArguments;
        int readerBits; // what the reader reports: float and MP3 sources 32, Ogg 16
        bool lossless;
        juce::int64 frameSlack; // how far the length JUCE reads may be from sox's
    };

    const Source sources[] = {
        { "wav mono u8.wav", 8000, 1, 8, "", 8, true, 0 },
        { "wav stereo s16.wav", 44100, 2, 16, "", 16, true, 0 },
        { "wav quad s24.wav", 96000, 4, 24, "", 24, true, 0 },
        { "wav stereo float.wav", 48000, 2, 32, "-e floating-point", 32, true, 0 },
        { "aiff stereo s16.aiff", 22050, 2, 16, "", 16, true, 0 },
        { "aiff mono s24.aif", 48000, 1, 24, "", 24, true, 0 },
        { "aiff stereo s8.aiff", 11025, 2, 8, "", 8, true, 0 },
        { "wav stereo 12 in 16.wav", 16000, 2, 12, "", 12, true, 0 },
        { "aiff mono 20 in 24.aiff", 48000, 1, 20, "", 20, true, 0 },
        { "flac stereo s24.flac", 88200, 2, 24, "", 24, true, 0 },
        { "flac mono s16.flac", 32000, 1, 16, "", 16, true, 0 },
        { "flac six s8.flac", 16000, 6, 8, "", 8, true, 0 },
        { "mp3 stereo.mp3", 44100, 2, 16, "", 32, false, mp3Slack },
        { "mp3 mono 32k.mp3", 32000, 1, 16, "", 32, false, mp3Slack },
        { "ogg stereo.ogg", 44100, 2, 16, "", 16, false, 0 },
        { "ogg mono.ogg", 48000, 1, 16, "", 16, false, 0 },
    };

    // Each source is seconds times its rate frames, truncated: 8000 Hz gives 2400, 11025 Hz gives
    // 3307.
    constexpr double seconds = 0.3;

    // What sox calls each writer's files.
    const char* getSoxType (OutputTable::Writer writer)
    {
        switch (writer)
        {
            case OutputTable::Writer::wav: return "wav";
            case OutputTable::Writer::aiff: return "aiff";
            case OutputTable::Writer::mp3: return "mp3";
            case OutputTable::Writer::ogg: return "vorbis";
            case OutputTable::Writer::flac: return "flac";
        }

        // Reached only by a writer value outside the cases listed.
        return "";
    }

    // The energy per second: unchanged by an encoder's leading and trailing silence.
    double power (const std::vector<int>& samples, int rate)
    {
        // Squares are summed as doubles: a 32-bit sample near 2^31 squares to about 4.6e18, past
        // any int. Dividing by the rate lets files at different rates be compared.
        double sum = 0;

        for (auto s : samples)
            sum += (double) s * (double) s;

        return sum / rate;
    }

    juce::int64 maxDifference (const std::vector<int>& a, const std::vector<int>& b)
    {
        juce::int64 difference = 0;

        // Only the shorter length is compared; the caller asserts equal sizes before using it.
        for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            difference = std::max (difference, std::abs ((juce::int64) a[i] - b[i]));

        return difference;
    }

    juce::int64 maxChannelDifference (const std::vector<int>& stereo)
    {
        juce::int64 difference = 0;

        // Samples are interleaved pairs, left at i and right at i + 1; a trailing odd sample is
        // ignored.
        for (size_t i = 0; i + 1 < stereo.size(); i += 2)
            difference = std::max (difference, std::abs ((juce::int64) stereo[i] - stereo[i + 1]));

        return difference;
    }

    class OutputSweep : public testing::TestWithParam<int>
    {
    protected:
        // Runs once for the whole suite, so every choice converts the same files.
        static void SetUpTestSuite()
        {
            folder = std::make_unique<TemporaryFolder>();

            for (const auto& source : sources)
            {
                // The frame count is seconds * rate cast to int64, e.g. 0.3 * 44100 = 13230.
                files.add (makeSource (folder->getChildFile (source.name), (juce::int64) (seconds * source.rate), source.rate, source.channels,
                                       source.bits, source.soxArguments));
                // The reference decoding, taken before any conversion.
                decoded.push_back (decodeStereo (files.getLast(), source.channels));
            }

            // Probed after all files exist, in the same order as sources.
            infos = probe (files);
        }

        static void TearDownTestSuite()
        {
            folder = nullptr;
            files.clear();
            decoded.clear();
        }

        // Shared by every instance; each index i of files, infos and decoded matches sources[i].
        static inline std::unique_ptr<TemporaryFolder> folder;
        static inline juce::Array<juce::File> files;
        static inline std::vector<AudioInfo> infos;
        static inline std::vector<std::vector<int>> decoded;
    };
}

// Every source, through an independent decoder: two channels at the source's
// rate (MP3 at most 48 kHz) and the table's depth; lossless outputs exactly as
// long as the source and, where the depth is kept, equal to it bit for bit.
TEST_P (OutputSweep, EverySourceGivesItsOutput)
{
    // A row index of OutputTable, passed to batch.start as the choice.
    const auto choice = GetParam();
    const auto& output = *OutputTable::find (choice);
    // WAV, AIFF and FLAC writers count as lossless.
    const auto lossless = output.writer != OutputTable::Writer::mp3 && output.writer != OutputTable::Writer::ogg;
    const TemporaryFolder destination;
    // Taken before the batch so the last check can prove no source was changed.
    const auto sourcesBefore = hashFolder (folder->folder);

    Batch batch;

    batch.list (files);
    batch.start (destination.folder, choice);
    ASSERT_TRUE (batch.waitUntilFinished());

    juce::Array<juce::File> results;

    for (const auto& file : files)
        results.add (destination.getChildFile (file.getFileNameWithoutExtension() + "." + output.extension));

    const auto resultInfos = probe (results);

    for (size_t i = 0; i < std::size (sources); ++i)
    {
        const auto& source = sources[i];
        const auto& info = resultInfos[i];
        SCOPED_TRACE (juce::String (source.name) + " to " + OutputTable::getText (choice));

        // MP3 rates are capped: the 96000 Hz quad and 88200 Hz FLAC sources expect 48000.
        const auto rate = OutputTable::isMp3 (choice) ? std::min (source.rate, 48000) : source.rate;
        // The depth the table gives for what the reader reports, e.g. 32 for the float WAV and the
        // MP3s.
        const auto outputBits = output.getBitsFor (source.readerBits);

        EXPECT_EQ (info.type, getSoxType (output.writer));
        EXPECT_EQ (info.channels, 2);
        EXPECT_EQ (info.rate, rate);

        // Depth is only checked for lossless writers.
        if (lossless)
        {
            EXPECT_EQ (info.bits, outputBits);
        }

        const auto slack = OutputTable::isMp3 (choice) ? mp3Slack : source.frameSlack;
        // The expected length scales by the rate ratio, multiplied before dividing: 28800 frames
        // at 96000 Hz become 14400 at 48000 Hz, within 2600 for MP3.
        EXPECT_NEAR ((double) info.frames, (double) (infos[i].frames * rate / source.rate), (double) slack);

        const auto samples = decodeStereo (results[(int) i]);
        const auto& sourceSamples = decoded[i];

        // Bit-for-bit equality only when nothing can be lost: both ends lossless and the depth not
        // reduced.
        if (source.lossless && lossless && source.readerBits <= outputBits)
        {
            EXPECT_TRUE (samples == sourceSamples);
        }
        else if (source.lossless && lossless)
        {
            // A reduced depth is off by less than one step of the output's depth.
            ASSERT_EQ (samples.size(), sourceSamples.size());
            // For a 16-bit output the bound is 1 << 16 = 65536.
            EXPECT_LE (maxDifference (samples, sourceSamples), (juce::int64) 1 << (32 - outputBits));
        }
        else
        {
            // Lossy paths are compared by energy per second, whose ratio must stay within 0.7 to
            // 1.3.
            EXPECT_NEAR (power (samples, rate) / power (sourceSamples, source.rate), 1.0, 0.3);
        }

        if (source.channels == 1)
        {
            // A mono source must appear in both channels: exactly for lossless outputs, within 1
            // << 22 for lossy.
            EXPECT_LE (maxChannelDifference (samples), lossless ? 0 : (1 << 22));
        }
    }

    EXPECT_EQ (hashFolder (folder->folder), sourcesBefore);
}

// One instance per table row from 0 to numRows - 1; '-' becomes '_' because test names take only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (AllChoices, OutputSweep, testing::Range (0, OutputTable::numRows),
                          [] (const testing::TestParamInfo<int>& choice) {
                              return juce::String (OutputTable::find (choice.param)->name).replaceCharacter ('-', '_').toStdString();
                          });
