/*
 * Two in-memory readers stand in for sources: one that implements CarriesTags and holds a title,
 * one that carries nothing. Each case wraps a fresh reader in a ScreenedReader and asks
 * Converter::tagsToCarry what tags a batch would write. The tags must equal the tagged reader's,
 * and be non-empty, only when the reader carries tags and the batch carries them; otherwise they
 * must be empty.
 */
#include "conversion/Converter.h"
#include "screening/ScreenedReader.h"

#include <gtest/gtest.h>

namespace
{
    /** A second of silence that carries a title, as the readers that read tags do. */
    class TaggedSilence : public juce::AudioFormatReader,
                          public CarriesTags
    {
    public:
        // One second of 44100 Hz stereo 16-bit, set on the base fields readers expose.
        TaggedSilence() : juce::AudioFormatReader (nullptr, "tagged silence")
        {
            sampleRate = 44100.0;
            bitsPerSample = 16;
            numChannels = 2;
            lengthInSamples = 44100;
            // A non-ASCII title, built from UTF-8.
            tags.add (TagSet::Field::title, juce::String::fromUTF8 ("Мумий Тролль"));
        }

        bool readSamples (int* const* destination, int numDestinationChannels, int startOffset, juce::int64, int numSamples) override
        {
            // Null channel pointers are skipped; zeros are written from startOffset on.
            for (int channel = 0; channel < numDestinationChannels; ++channel)
                if (destination[channel] != nullptr)
                    std::fill_n (destination[channel] + startOffset, numSamples, 0);

            return true;
        }

        const TagSet& getTags() const override { return tags; }

        TagSet tags;
    };

    /** A reader that carries none. */
    class PlainSilence : public juce::AudioFormatReader
    {
    public:
        PlainSilence() : juce::AudioFormatReader (nullptr, "silence") {}

        bool readSamples (int* const*, int, int, juce::int64, int) override { return true; }
    };
}

// The engine holds the screened reader: the tags of the reader inside reach the
// output unless the batch was started without tags.
TEST (TagPlumbing, ABatchCarriesTheReadersTagsUnlessToldNotTo)
{
    struct Case
    {
        std::function<std::unique_ptr<juce::AudioFormatReader>()> open;
        Converter::Tags tags;
        bool carried;
    };

    const auto tagged = [] { return std::make_unique<TaggedSilence>(); };
    const auto plain = [] { return std::make_unique<PlainSilence>(); };

    const Case cases[] = {
        { tagged, Converter::Tags::carried, true },
        { tagged, Converter::Tags::dropped, false },
        { plain, Converter::Tags::carried, false },
    };

    // A separate instance whose tags serve as the expected set.
    const TaggedSilence expected;

    for (const auto& c : cases)
    {
        const ScreenedReader screened (c.open(), 44100);
        const auto carried = Converter::tagsToCarry (screened, c.tags);
        // Equal and non-empty when carried, otherwise empty.
        EXPECT_EQ (carried == expected.tags, c.carried);
        EXPECT_EQ (carried.isEmpty(), ! c.carried);
    }
}
