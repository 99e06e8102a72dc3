#include "screening/InputScreen.h"
#include "support/TestRegistry.h"
#include "formats/FormatRegistry.h"
#include "formats/InputType.h"
#include "containers/ContainerWalk.h"
#include "readers/CarriesTags.h"
#include "screening/ScreenedReader.h"
#include "support/Commands.h"
#include "support/CorpusEntry.h"
#include "support/Deadline.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace
{
    juce::int64 peakMemoryBytes()
    {
        struct rusage usage;
        getrusage (RUSAGE_SELF, &usage);
        return (juce::int64) usage.ru_maxrss * 1024;
    }

    /** Reads the whole file in the engine's blocks, checking every sample is finite and within full scale. */
    juce::int64 readAllChecked (juce::AudioFormatReader& reader)
    {
        juce::AudioBuffer<float> buffer (2, 65536);
        juce::int64 badSamples = 0;

        for (juce::int64 position = 0; position < reader.lengthInSamples; position += buffer.getNumSamples())
        {
            const auto n = (int) juce::jmin ((juce::int64) buffer.getNumSamples(), reader.lengthInSamples - position);
            reader.read (&buffer, 0, n, position, true, true);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < n; ++i)
                    badSamples += std::isfinite (buffer.getSample (channel, i)) && std::abs (buffer.getSample (channel, i)) <= 1.0f ? 0 : 1;
        }

        return badSamples;
    }

    /** The frames of a reader that differ from the independent decoder's reference file. */
    juce::int64 countDifferences (juce::AudioFormatReader& reader, const qentest::CorpusEntry& entry)
    {
        juce::MemoryBlock reference;
        entry.getReferenceFile().loadFileAsData (reference);
        const auto channels = (int) reader.numChannels;
        const auto frames = juce::jmin (reader.lengthInSamples, (juce::int64) reference.getSize() / (4 * channels));
        const auto* expected = static_cast<const juce::int32*> (reference.getData());

        juce::HeapBlock<int> samples ((size_t) (channels * frames));
        std::vector<int*> pointers;

        for (int channel = 0; channel < channels; ++channel)
            pointers.push_back (samples + channel * frames);

        reader.read (pointers.data(), channels, 0, (int) frames, false);
        juce::int64 differences = 0;

        for (juce::int64 frame = 0; frame < frames; ++frame)
            for (int channel = 0; channel < channels; ++channel)
                differences += pointers[(size_t) channel][frame] != juce::ByteOrder::swapIfBigEndian (expected[frame * channels + channel]) ? 1 : 0;

        return differences;
    }

    /** The level of each eighth of a reader's frames, read from the start as the engine does; two
        MP3 frames are left out at each end (encoder delay and padding).
    */
    std::vector<double> getLevelsOfEighths (juce::AudioFormatReader& reader)
    {
        constexpr int skipped = 2304;
        const auto length = (int) juce::jmax ((juce::int64) 8, reader.lengthInSamples - 2 * skipped);
        juce::AudioBuffer<float> buffer ((int) reader.numChannels, length + skipped);
        reader.read (&buffer, 0, length + skipped, 0, true, true);
        std::vector<double> levels;

        for (int eighth = 0; eighth < 8; ++eighth)
        {
            double sum = 0.0;

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                sum += juce::square ((double) buffer.getRMSLevel (channel, skipped + eighth * length / 8, length / 8));

            levels.push_back (std::sqrt (sum / buffer.getNumChannels()));
        }

        return levels;
    }
}

// Every file of the corpus is either refused, or read with the properties,
// length and samples an independent decoder finds in it, and its tags lost only
// when they are malformed; none may hang, run on or make memory grow.
TEST (InputScreen, CorpusFilesAreReadAsAnIndependentDecoderReadsThemOrRefused)
{
    const qentest::TestRegistry registry (qentest::Helper::none);
    const auto entries = qentest::CorpusEntry::loadAll();
    ASSERT_GT (entries.size(), 50u);

    for (const auto& entry : entries)
    {
        SCOPED_TRACE (entry.name.toStdString());
        const qentest::Deadline deadline (entry.name, 20);
        const auto memoryBefore = peakMemoryBytes();
        const auto reader = registry.openReader (entry.file, entry.type);

        if (! entry.readable)
        {
            EXPECT_EQ (reader, nullptr);
            continue;
        }

        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, (unsigned int) entry.channels);
        EXPECT_EQ (reader->sampleRate, entry.rate);
        EXPECT_EQ (reader->bitsPerSample, (unsigned int) entry.bits);
        EXPECT_LE (std::abs (reader->lengthInSamples - entry.frames), entry.tolerance) << reader->lengthInSamples << " frames";
        EXPECT_EQ (readAllChecked (*reader), 0);
        EXPECT_EQ (CarriesTags::of (*reader).isUnreadable(), entry.hasUnreadableTags);

        if (entry.getReferenceFile().existsAsFile())
        {
            EXPECT_EQ (countDifferences (*reader, entry), 0);
        }

        // Lossy files: the sound goes on at the decoder's level to the end, without silence or garbage.
        if (entry.rms > 0.0)
        {
            for (auto level : getLevelsOfEighths (*reader))
                EXPECT_NEAR (level, entry.rms, entry.rms * 0.4);
        }

        if (! qentest::isSanitizerBuild)
        {
            EXPECT_LT (peakMemoryBytes() - memoryBefore, 48 * 1024 * 1024);
        }
    }
}

TEST (InputScreen, MissingFilesAndUnknownTypesAreRefused)
{
    const qentest::TestRegistry registry (qentest::Helper::none);
    const qentest::TemporaryFolder folder;
    const auto wav = folder.getChildFile ("tone.wav");
    ASSERT_EQ (qentest::runCommand ("sox -n -r 8000 -c 1 " + qentest::quoted (wav.getFullPathName()) + " synth 0.1 sine 300").exitCode, 0);

    EXPECT_NE (registry.openReader (wav, InputType::wav), nullptr);
    EXPECT_EQ (registry.openReader (wav, registry.getNumTypes()), nullptr);
    EXPECT_EQ (registry.openReader (wav, InputType::unknown), nullptr);
    EXPECT_EQ (registry.openReader (folder.getChildFile ("missing.wav"), InputType::wav), nullptr);
    EXPECT_EQ (registry.openReader (juce::File ("/dev/zero"), InputType::wav), nullptr);
}

// Found by fuzzing: junk, then a chain of Ogg pages whose last link stops after
// its identification header. Shown to it, libvorbisfile would keep the set-up it
// had read of the chain (103 allocations, 35 KB) for the life of the process, and
// JUCE's reader would then fail: so the walk itself must refuse it.
TEST (InputScreen, AnOggChainWhoseLastLinkLacksItsHeadersIsRefused)
{
    const qentest::TestRegistry registry (qentest::Helper::none);
    const auto file = juce::File (QEN_TEST_DATA).getChildFile ("ogg-pages-after-junk.bin");
    juce::FileInputStream stream (file);
    ASSERT_TRUE (stream.openedOk());

    EXPECT_FALSE (ContainerWalk::Ogg::screen (stream).readable);
    EXPECT_EQ (registry.openReader (file, InputType::ogg), nullptr);
}

//==============================================================================
namespace
{
    /** A source that yields what a broken decoder might, and notes how far it was asked to read. */
    class WildReader : public juce::AudioFormatReader
    {
    public:
        WildReader (juce::int64& endAsked, unsigned int channels = 2, bool failing = false)
            : juce::AudioFormatReader (nullptr, "wild"), lastEndAsked (endAsked), isFailing (failing)
        {
            sampleRate = 44100.0;
            bitsPerSample = 32;
            numChannels = channels;
            usesFloatingPointData = true;
            lengthInSamples = std::numeric_limits<juce::int64>::max() / 2;
        }

        bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile, int numSamples) override
        {
            lastEndAsked = startSampleInFile + numSamples;

            if (isFailing)
                return false;

            for (int channel = 0; channel < numDestChannels; ++channel)
                for (int i = 0; i < numSamples; ++i)
                    reinterpret_cast<float*> (destSamples[channel])[startOffsetInDestBuffer + i] = values[(startSampleInFile + i) % std::size (values)];

            return true;
        }

        static constexpr float values[] = { 0.5f, -0.25f, std::numeric_limits<float>::quiet_NaN(),
                                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                            3.0e6f, -1.5f, 1.0f };
        juce::int64& lastEndAsked;
        const bool isFailing;
    };
}

TEST (ScreenedReader, SamplesAreFiniteAndWithinFullScale)
{
    juce::int64 endAsked = 0;
    ScreenedReader reader (std::make_unique<WildReader> (endAsked), 1000);
    juce::AudioBuffer<float> buffer (2, 8);
    reader.read (&buffer, 0, 8, 0, true, true);

    const float expected[] = { 0.5f, -0.25f, 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f };

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (buffer.getSample (channel, i), expected[i]) << "sample " << i;
}

TEST (ScreenedReader, NothingPastTheRealLengthIsAskedOfTheSource)
{
    juce::int64 endAsked = 0;
    ScreenedReader reader (std::make_unique<WildReader> (endAsked), 1000);
    EXPECT_EQ (reader.lengthInSamples, 1000);

    juce::AudioBuffer<float> buffer (2, 64);
    reader.read (&buffer, 0, 64, 980, true, true);
    EXPECT_EQ (endAsked, 1000);
    EXPECT_EQ (buffer.getMagnitude (20, 44), 0.0f);

    endAsked = 0;
    reader.read (&buffer, 0, 64, 5000, true, true);
    EXPECT_EQ (endAsked, 0);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
}

// A source that fails within the screened length fails the read, and the
// screened reader says so, though the source gives no words of its own.
TEST (ScreenedReader, AFailingSourceFailsTheReadAndSaysSo)
{
    juce::int64 endAsked = 0;
    ScreenedReader reader (std::make_unique<WildReader> (endAsked, 2, true), 1000);
    juce::AudioBuffer<float> buffer (2, 64);
    EXPECT_EQ (reader.getReadFailure(), juce::String());

    EXPECT_FALSE (reader.read (&buffer, 0, 64, 100, true, true));
    EXPECT_EQ (endAsked, 164);
    EXPECT_EQ (reader.getReadFailure(), "the decoder stopped before the end of the audio");
}
