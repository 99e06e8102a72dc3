#include "support/ConversionTestSupport.h"

#include "audioformats/LameFormat.h"
#include "output/ExactBlockWriter.h"
#include "output/Id3Rendering.h"
#include "output/OutputFileStream.h"

#include <algorithm>

using namespace qentest;

namespace
{
    /** Writes frames of a stereo tone through writer the way the engine does, a
        block at a time; false at the first block the writer refuses.
    */
    bool writeTone (juce::AudioFormatWriter& writer, int frames)
    {
        juce::AudioBuffer<float> block (2, Converter::blockFrames);

        for (int start = 0; start < frames; start += block.getNumSamples())
        {
            const auto length = juce::jmin (block.getNumSamples(), frames - start);

            for (int i = 0; i < length; ++i)
            {
                const auto phase = juce::MathConstants<double>::twoPi * (start + i) / 100.0;
                block.setSample (0, i, (float) (0.8 * std::sin (phase)));
                block.setSample (1, i, (float) (0.8 * std::cos (phase)));
            }

            if (! ExactBlockWriter::write (writer, block, length))
                return false;
        }

        return true;
    }

    /** Tags of a title and a small cover, which the writer puts first as an ID3v2.3 tag. */
    TagSet makeTags()
    {
        TagSet tags;
        tags.add (TagSet::Field::title, juce::CharPointer_UTF8 ("Ágætis byrjun"));
        TagPicture cover;
        cover.mimeType = "image/png";
        cover.data.setSize (300, true);
        tags.offerPicture (cover);
        return tags;
    }

    class Mp3Writer : public testing::Test
    {
    protected:
        struct Output
        {
            // Declared first, so that it outlives the writer.
            std::unique_ptr<OutputFile> file;
            std::unique_ptr<juce::AudioFormatWriter> writer;
        };

        /** An output of the 320 kbit/s option named name.mp3 in the destination. */
        Output createOutput (const juce::String& name, double rate = 44100, int bits = 16, const TagSet& tags = {})
        {
            Output output;
            output.file = std::make_unique<OutputFile> (destination.folder, name, "mp3");
            auto stream = std::make_unique<OutputFileStream> (*output.file);
            output.writer.reset (format.createTaggedWriterFor (stream.get(), rate, 2, bits, 2, tags));

            if (output.writer != nullptr)
                stream.release();

            return output;
        }

        LameFormat format;
        const TemporaryFolder sources, destination;
    };
}

// Every source depth gives an MP3 that decodes to exactly the frames written
// (its Info frame tells the decoder the encoder's delay and padding), at the
// rate lame keeps or chooses, without any process started.
TEST_F (Mp3Writer, EveryDepthDecodesToTheFramesWritten)
{
    struct Case
    {
        int bits;
        double rate;
        int decodedRate;
    };
    const Case cases[] = { { 8, 22050, 22050 }, { 16, 44100, 44100 }, { 24, 48000, 48000 }, { 32, 96000, 48000 } };
    constexpr int frames = 100000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bits) + " bits at " + juce::String (c.rate));
        const auto name = "tone " + juce::String (c.bits);
        auto output = createOutput (name, c.rate, c.bits);
        ASSERT_NE (output.writer, nullptr);
        EXPECT_EQ ((int) output.writer->getBitsPerSample(), c.bits <= 16 ? 16 : 24);

        ASSERT_TRUE (writeTone (*output.writer, frames));
        output.writer = nullptr;
        EXPECT_TRUE (output.file->commit()) << output.file->getFailure();

        const auto file = destination.getChildFile (name + ".mp3");
        const auto expected = (juce::int64) frames * c.decodedRate / (juce::int64) c.rate;
        EXPECT_NEAR ((double) decodedFrames (file), (double) expected, c.decodedRate == c.rate ? 0.0 : 2.0);
        EXPECT_EQ (probe (file).rate, c.decodedRate);
    }

    EXPECT_TRUE (getChildProcesses().empty()) << describe (getChildProcesses());
}

// The file is the ID3v2.3 tag of its tags, then the LAME/Info frame, then the audio:
// a gapless decoder finds the delay and padding behind the tag too.
TEST_F (Mp3Writer, TheLeadingTagComesFirstThenTheInfoFrame)
{
    constexpr int frames = 100000;

    for (const auto& tags : { TagSet(), makeTags() })
    {
        const auto tag = Id3Rendering::render (tags);
        SCOPED_TRACE (tag.getSize());
        const auto name = "tagged " + juce::String ((int) tag.getSize());
        auto output = createOutput (name, 44100, 16, tags);
        ASSERT_NE (output.writer, nullptr);
        ASSERT_TRUE (writeTone (*output.writer, frames));
        output.writer = nullptr;
        ASSERT_TRUE (output.file->commit()) << output.file->getFailure();

        const auto file = destination.getChildFile (name + ".mp3");
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        ASSERT_GT (bytes.getSize(), tag.getSize() + 1000);
        EXPECT_TRUE (std::equal (tag.begin(), tag.end(), bytes.begin()));

        // MPEG-1 Layer III stereo: the Info tag follows the header and 32 bytes of side information.
        const auto* frame = static_cast<const unsigned char*> (bytes.getData()) + tag.getSize();
        EXPECT_EQ (frame[0], 0xff);
        EXPECT_EQ (frame[1] & 0xe0, 0xe0);
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) frame + 36, 4), "Info");
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) frame + 156, 4), "LAME");

        EXPECT_EQ (decodedFrames (file), frames);
    }
}

// Each MP3 choice encodes as Debian's lame program does with the same
// settings: both decoded by ffmpeg, every sample is within one 16-bit step. The
// same library with the same settings writes the same bytes: our file ends with
// the whole of lame's, whatever leading tag comes before it.
TEST (Mp3Encoding, EachChoiceSoundsAsTheLameProgramEncodesIt)
{
    if (runCommand ("command -v lame").exitCode != 0)
        GTEST_SKIP() << "the lame program is not installed";

    struct Case
    {
        int choice;
        const char* lameOptions;
        double rate;
        int bits;
    };

    const Case cases[] = {
        { mp3Cbr128, "--cbr -b 128", 44100, 16 },
        { mp3Cbr192, "--cbr -b 192", 44100, 16 },
        { mp3Cbr320, "--cbr -b 320", 48000, 24 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lameOptions);
        const TemporaryFolder sources, ours, theirs;
        const auto source = makeSource (sources.getChildFile ("noise.wav"), 3 * 44100, c.rate, 2, c.bits);
        Batch batch;
        batch.list ({ source });
        batch.start (ours.folder, c.choice);
        ASSERT_TRUE (batch.waitUntilFinished());

        const auto reference = theirs.getChildFile ("noise.mp3");
        ASSERT_EQ (runCommand (juce::String ("lame --quiet ") + c.lameOptions + " " + quoted (source.getFullPathName()) + " "
                               + quoted (reference.getFullPathName()))
                       .exitCode,
                   0);

        juce::MemoryBlock ourBytes, lameBytes;
        ASSERT_TRUE (ours.getChildFile ("noise.mp3").loadFileAsData (ourBytes) && reference.loadFileAsData (lameBytes));
        ASSERT_GE (ourBytes.getSize(), lameBytes.getSize());
        EXPECT_EQ (juce::MemoryBlock (static_cast<const char*> (ourBytes.getData()) + ourBytes.getSize() - lameBytes.getSize(),
                                      lameBytes.getSize()),
                   lameBytes);

        const auto ourSamples = decodeWithFfmpeg (ours.getChildFile ("noise.mp3"));
        const auto lameSamples = decodeWithFfmpeg (reference);
        ASSERT_EQ (ourSamples.size(), lameSamples.size());
        EXPECT_EQ ((juce::int64) ourSamples.size(), (juce::int64) 3 * 44100 * 2);

        juce::int64 largest = 0;

        for (size_t i = 0; i < ourSamples.size(); ++i)
            largest = std::max (largest, std::abs ((juce::int64) ourSamples[i] - lameSamples[i]));

        EXPECT_LE (largest, 1 << 16) << "in 32-bit steps";
    }
}
