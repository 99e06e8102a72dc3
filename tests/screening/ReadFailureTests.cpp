#include "support/SoundFiles.h"
#include "support/TestRegistry.h"

#include "formats/FormatRegistry.h"
#include "formats/InputType.h"
#include "readers/ReportsReadFailure.h"

using namespace qentest;

namespace
{
    /** A file's bytes that can be cut short on demand while they are read, as a
        file that shrinks on its disk: reads past the cut come up short, while the
        length stays what it was when the reader opened the file.
    */
    class ShrinkingStream : public juce::InputStream
    {
    public:
        explicit ShrinkingStream (const juce::MemoryBlock& fileBytes)
            : bytes (fileBytes), cut (std::make_shared<juce::int64> ((juce::int64) fileBytes.getSize())) {}

        juce::int64 getTotalLength() override { return (juce::int64) bytes.getSize(); }
        bool isExhausted() override { return position >= getTotalLength(); }
        juce::int64 getPosition() override { return position; }
        bool setPosition (juce::int64 to) override
        {
            position = juce::jlimit ((juce::int64) 0, getTotalLength(), to);
            return true;
        }

        int read (void* destBuffer, int maxBytesToRead) override
        {
            const auto count = (int) juce::jlimit ((juce::int64) 0, (juce::int64) maxBytesToRead, *cut - position);
            std::memcpy (destBuffer, static_cast<const char*> (bytes.getData()) + position, (size_t) count);
            position += count;
            return count;
        }

    private:
        const juce::MemoryBlock bytes;
        juce::int64 position = 0;

    public:
        // Shared with the test, which keeps it after the reader has taken the stream.
        const std::shared_ptr<juce::int64> cut;
    };

    struct ShrinkCase
    {
        const char* name;
        int type;
    };

    class ShrinkingSource : public testing::TestWithParam<ShrinkCase>
    {};

    constexpr int blockFrames = 65536;
}

// Every format's reader fails a read past the point where its file was cut, and
// says why; the frames before it, and a file left whole, read as they are.
TEST_P (ShrinkingSource, ReadsPastTheCutFailWithTheReason)
{
    const TemporaryFolder folder;
    // Noise, long enough that the readers' buffers never hold all of it.
    const auto file = makeNoise (folder.getChildFile (GetParam().name), 20);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));

    const qentest::TestRegistry registry (qentest::Helper::none);

    for (const auto isCut : { false, true })
    {
        auto stream = std::make_unique<ShrinkingStream> (bytes);
        const auto cut = stream->cut;
        const auto reader = registry.openReader (std::move (stream), GetParam().type);
        ASSERT_NE (reader, nullptr);

        const auto* failures = dynamic_cast<const ReportsReadFailure*> (reader.get());
        ASSERT_NE (failures, nullptr);

        // Read as the engine reads: a block at a time, up to the first that fails.
        juce::AudioBuffer<float> buffer (2, blockFrames);
        const auto readUpTo = [&] (juce::int64 start, juce::int64 end) {
            for (auto position = start; position < end; position += blockFrames)
                if (! reader->read (&buffer, 0, (int) juce::jmin ((juce::int64) blockFrames, end - position), position, true, true))
                    return false;

            return true;
        };

        const auto half = reader->lengthInSamples / 2;
        EXPECT_TRUE (readUpTo (0, half));
        EXPECT_EQ (failures->getReadFailure(), juce::String());

        if (isCut)
            *cut = (juce::int64) bytes.getSize() * 6 / 10;

        EXPECT_EQ (readUpTo (half, reader->lengthInSamples), ! isCut);
        EXPECT_EQ (failures->getReadFailure(), isCut ? "the file changed while it was converted" : "");
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, ShrinkingSource,
                          testing::Values (ShrinkCase { "source.wav", InputType::wav }, ShrinkCase { "source.aiff", InputType::aiff },
                                           ShrinkCase { "source.flac", InputType::flac }, ShrinkCase { "source.mp3", InputType::mp3 },
                                           ShrinkCase { "source.ogg", InputType::ogg }),
                          [] (const auto& source) { return juce::File (source.param.name).getFileExtension().substring (1).toStdString(); });
