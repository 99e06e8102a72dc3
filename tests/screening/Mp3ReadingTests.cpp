#include "screening/InputScreen.h"
#include "support/TestRegistry.h"
#include "formats/FormatRegistry.h"
#include "formats/InputType.h"
#include "readers/DecodesTo16Bits.h"
#include "support/Commands.h"
#include "support/SoundFiles.h"
#include "support/TemporaryFolder.h"

namespace
{
    using Samples = std::vector<float>;

    /** A file decoded by ffmpeg to interleaved floats: its own decoder, independent of libmpg123. */
    Samples decodeWithFfmpeg (const juce::File& file, const juce::File& raw)
    {
        Samples samples;
        juce::MemoryBlock bytes;

        if (qentest::runCommand ("ffmpeg -v error -y -i " + qentest::quoted (file.getFullPathName()) + " -f f32le -c:a pcm_f32le "
                                 + qentest::quoted (raw.getFullPathName()))
                    .exitCode
                == 0
            && raw.loadFileAsData (bytes))
        {
            samples.resize (bytes.getSize() / sizeof (float));
            std::memcpy (samples.data(), bytes.getData(), samples.size() * sizeof (float));
        }

        return samples;
    }

    /** What the application reads of a file, interleaved. */
    Samples readInterleaved (juce::AudioFormatReader& reader)
    {
        const auto channels = (int) reader.numChannels;
        juce::AudioBuffer<float> buffer (channels, (int) reader.lengthInSamples);
        reader.read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        Samples samples ((size_t) (channels * buffer.getNumSamples()));

        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                samples[(size_t) (i * channels + channel)] = buffer.getSample (channel, i);

        return samples;
    }

    /** The RMS of the difference of two signals over their common length, sample against sample. */
    double rmsOfDifference (const Samples& a, const Samples& b)
    {
        const auto length = std::min (a.size(), b.size());
        double sum = 0.0;

        for (size_t i = 0; i < length; ++i)
            sum += juce::square ((double) a[i] - (double) b[i]);

        return std::sqrt (sum / (double) std::max ((size_t) 1, length));
    }

    struct Mp3Case
    {
        const char* name;
        int rate, channels;
        const char* lameOptions;
        bool hasInfoFrame;
    };

    const Mp3Case mp3Cases[] = {
        { "cbr128", 44100, 2, "-b 128", true },
        { "cbr320", 44100, 2, "-b 320", true },
        { "vbrV0", 48000, 2, "-V 0", true },
        { "vbrV6", 44100, 2, "-V 6", true },
        { "abr160", 44100, 2, "--abr 160", true },
        { "mpeg2_22k_mono", 22050, 1, "-b 64", true }, // below this lame has no room for its Info frame
        { "mpeg25_8k", 8000, 2, "-b 24", true },
        { "id3v2_picture", 44100, 2, "-b 192 --tt Title --ta Artist --ti picture.jpg", true },
        { "cbr128_no_info", 44100, 2, "-b 128 -t", false },
        { "vbrV2_no_info", 32000, 2, "-V 2 -t", false },
        { "mpeg2_24k_no_info", 24000, 1, "-b 32 -t --resample 24", false },
    };
}

// MP3s made by lame from known sources. With the Info frame lame writes, the
// encoder's delay and padding are left out: the MP3 reads as exactly as many
// frames as its source, aligned with it, so that the difference from the source
// is coding noise. Without it, every frame is read whole, as other decoders do.
// Either way the samples are those ffmpeg's own decoder gives. Measured
// differences from the source: 0.0015 at 320 kbit/s to 0.021 at MPEG-2.5's
// 24 kbit/s, each within 1e-6 of ffmpeg's own.
TEST (Mp3Reading, LameMadeFilesLineUpWithTheirSources)
{
    const qentest::TestRegistry registry (qentest::Helper::none);
    const qentest::TemporaryFolder folder;
    const auto cd = "cd " + qentest::quoted (folder.folder.getFullPathName()) + " && ";
    ASSERT_EQ (qentest::runCommand (cd + "convert -size 200x200 plasma:fractal picture.jpg").exitCode, 0);

    for (const auto& c : mp3Cases)
    {
        SCOPED_TRACE (c.name);
        const auto source = folder.getChildFile (juce::String (c.name) + ".wav");
        const auto mp3 = source.withFileExtension ("mp3");
        const auto raw = folder.getChildFile ("decoded.f32");

        // A sweep over noise: shifted by even a few frames, it no longer matches itself.
        // The same noise every run (sox -R): how far two decoders round apart depends on it.
        ASSERT_EQ (qentest::runCommand ("sox -R -n -r " + juce::String (c.rate) + " -c " + juce::String (c.channels) + " -b 16 "
                                        + qentest::quoted (source.getFullPathName()) + " synth 4 sine 100-" + juce::String (c.rate / 3)
                                        + " brownnoise vol 0.4")
                       .exitCode,
                   0);
        ASSERT_EQ (qentest::runCommand (cd + "lame --quiet " + c.lameOptions + " " + qentest::quoted (source.getFileName())
                                        + " " + qentest::quoted (mp3.getFileName()))
                       .exitCode,
                   0);

        const auto reader = registry.openReader (mp3, InputType::mp3);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, c.rate);
        EXPECT_EQ (reader->numChannels, (unsigned int) c.channels);
        EXPECT_EQ (reader->bitsPerSample, 32u);

        const auto read = readInterleaved (*reader);
        const auto original = decodeWithFfmpeg (source, raw);
        const auto byFfmpeg = decodeWithFfmpeg (mp3, raw);
        const auto frames = [&] (const Samples& s) { return (juce::int64) s.size() / c.channels; };

        EXPECT_EQ (reader->lengthInSamples, c.hasInfoFrame ? frames (original) : frames (byFfmpeg));
        EXPECT_EQ (frames (read), frames (byFfmpeg));
        // The two decoders round differently at low rates (up to 0.007 at MPEG-2's 32 kbit/s);
        // a decoding shifted by the encoder's delay differs by about 0.3.
        EXPECT_LT (rmsOfDifference (read, byFfmpeg), 0.02) << "not the samples ffmpeg decodes";

        if (c.hasInfoFrame)
        {
            const auto difference = rmsOfDifference (read, original);
            EXPECT_LE (difference, rmsOfDifference (byFfmpeg, original) * 1.05 + 1.0e-4);
            EXPECT_LT (difference, 0.05) << "not aligned with the source";
        }
    }
}

// Samples asked for out of order (a seek back to the start, then into the
// middle) are the samples a reading from the start gives there.
TEST (Mp3Reading, ASeekGivesTheSamplesOfAReadingFromTheStart)
{
    const qentest::TestRegistry registry (qentest::Helper::none);
    const qentest::TemporaryFolder folder;
    const auto source = folder.getChildFile ("source.wav");
    const auto mp3 = folder.getChildFile ("tone.mp3");
    ASSERT_EQ (qentest::runCommand ("sox -n -r 44100 -c 2 -b 16 " + qentest::quoted (source.getFullPathName())
                                    + " synth 3 sine 100-8000 brownnoise vol 0.4")
                   .exitCode,
               0);
    ASSERT_EQ (qentest::runCommand ("lame --quiet -V 4 " + qentest::quoted (source.getFullPathName()) + " "
                                    + qentest::quoted (mp3.getFullPathName()))
                   .exitCode,
               0);

    const auto reader = registry.openReader (mp3, InputType::mp3);
    ASSERT_NE (reader, nullptr);
    const auto whole = readInterleaved (*reader);

    for (const juce::int64 start : { (juce::int64) 0, (juce::int64) 70001, (juce::int64) 1000, reader->lengthInSamples - 500 })
    {
        juce::AudioBuffer<float> buffer (2, 2000);
        reader->read (&buffer, 0, buffer.getNumSamples(), start, true, true);
        const auto available = (int) std::min ((juce::int64) buffer.getNumSamples(), reader->lengthInSamples - start);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            for (int channel = 0; channel < 2; ++channel)
                ASSERT_EQ (buffer.getSample (channel, i), i < available ? whole[(size_t) ((start + i) * 2 + channel)] : 0.0f)
                    << "from " << start << ", frame " << i;
    }
}

// Free-format MP3s (no bit rate in the headers, so the screen finds the frame
// length from where the next header begins), which ffmpeg does not read: with
// an Info frame they line up with their source; without, they read whole.
TEST (Mp3Reading, FreeFormatFilesAreRead)
{
    const qentest::TestRegistry registry (qentest::Helper::none);
    const qentest::TemporaryFolder folder;
    const auto source = folder.getChildFile ("source.wav");
    ASSERT_EQ (qentest::runCommand ("sox -n -r 32000 -c 2 -b 16 " + qentest::quoted (source.getFullPathName())
                                    + " synth 3 sine 100-8000 brownnoise vol 0.4")
                   .exitCode,
               0);
    const auto original = decodeWithFfmpeg (source, folder.getChildFile ("source.f32"));

    for (const auto* options : { "--freeformat -b 400", "--freeformat -b 640 -t" })
    {
        SCOPED_TRACE (options);
        const auto mp3 = folder.getChildFile ("free.mp3");
        ASSERT_EQ (qentest::runCommand ("lame --quiet " + juce::String (options) + " " + qentest::quoted (source.getFullPathName()) + " "
                                        + qentest::quoted (mp3.getFullPathName()))
                       .exitCode,
                   0);

        const auto reader = registry.openReader (mp3, InputType::mp3);
        ASSERT_NE (reader, nullptr);
        const auto read = readInterleaved (*reader);
        const auto sourceFrames = (juce::int64) original.size() / 2;

        if (juce::String (options).endsWith ("-t"))
        {
            // Every frame: the source with the encoder's delay before and its padding after.
            EXPECT_EQ (reader->lengthInSamples % 1152, 0);
            EXPECT_GT (reader->lengthInSamples, sourceFrames + 576);
            EXPECT_LT (reader->lengthInSamples, sourceFrames + 576 + 2 * 1152);
        }
        else
        {
            EXPECT_EQ (reader->lengthInSamples, sourceFrames);
            EXPECT_LT (rmsOfDifference (read, original), 0.01);
        }
    }
}

// A 16-bit output takes libmpg123's own 16-bit integers: the same frames, each
// within one 16-bit step of the floats the reader gives otherwise.
TEST (Mp3Reading, SixteenBitIntegersAreTheFloatsWithinAStep)
{
    const qentest::TestRegistry registry (qentest::Helper::none);
    const qentest::TemporaryFolder folder;
    const auto mp3 = qentest::makeSource (folder.getChildFile ("take.mp3"), 100000, 44100, 2, 16);
    const auto floats = registry.openReader (mp3, InputType::mp3), integers = registry.openReader (mp3, InputType::mp3);
    ASSERT_TRUE (floats != nullptr && integers != nullptr);

    ASSERT_TRUE (DecodesTo16Bits::ask (*integers));
    EXPECT_FALSE (integers->usesFloatingPointData);
    ASSERT_EQ (integers->lengthInSamples, floats->lengthInSamples);

    const auto frames = (int) floats->lengthInSamples;
    juce::AudioBuffer<float> expected (2, frames), got (2, frames);
    ASSERT_TRUE (floats->read (&expected, 0, frames, 0, true, true));
    ASSERT_TRUE (integers->read (reinterpret_cast<int* const*> (got.getArrayOfWritePointers()), 2, 0, frames, true));

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto* samples = reinterpret_cast<const int*> (got.getReadPointer (channel));

        for (int i = 0; i < frames; ++i)
        {
            ASSERT_EQ (samples[i] & 0xffff, 0) << "left-justified 16 bits, frame " << i;
            ASSERT_LE (std::abs ((double) (samples[i] / 65536) - 32768.0 * expected.getSample (channel, i)), 1.0) << "frame " << i;
        }
    }
}
