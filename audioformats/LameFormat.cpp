/*
 * Writes MP3 through lame at one of three constant bit rates, with the tags rendered as ID3 and
 * handed to the writer. The untagged createWriterFor forwards to createTaggedWriterFor with no
 * tags, so both share the same checks.
 */
#include "audioformats/LameFormat.h"
#include "output/Id3Rendering.h"
#include "output/Id3Rendering.h"
#include "output/LameWriter.h"
#include "output/OutputFileStream.h"
#include "output/OutputFileStream.h"

namespace
{
    // Quality option index i picks bitRates[i]: 0 is 128, 1 is 192 and 2 is 320 kbit/s.
    constexpr int bitRates[] = { 128, 192, 320 };
}

LameFormat::LameFormat()
    : juce::AudioFormat ("MP3 file", ".mp3")
{
}

juce::Array<int> LameFormat::getPossibleSampleRates()
{
    // The rates MP3 holds; lame resamples any other rate to one of them.
    return { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
}

juce::Array<int> LameFormat::getPossibleBitDepths()
{
    return { 16, 24 };
}

juce::StringArray LameFormat::getQualityOptions()
{
    juce::StringArray options;

    for (const auto rate : bitRates)
        options.add (juce::String (rate) + " kbit/s CBR");

    return options;
}

juce::AudioFormatWriter* LameFormat::createWriterFor (juce::OutputStream* streamToWriteTo, double sampleRateToUse,
                                                      unsigned int numberOfChannels, int bitsPerSample,
                                                      const juce::StringPairArray&, int qualityOptionIndex)
{
    return createTaggedWriterFor (streamToWriteTo, sampleRateToUse, numberOfChannels, bitsPerSample, qualityOptionIndex, {});
}

juce::AudioFormatWriter* LameFormat::createTaggedWriterFor (juce::OutputStream* streamToWriteTo, double sampleRate,
                                                            unsigned int numberOfChannels, int bitsPerSample,
                                                            int qualityOptionIndex, const TagSet& tags)
{
    // Only an OutputFileStream is accepted, because the writer is handed that stream and its file
    // must be open; any other stream yields nullptr.
    auto* destination = dynamic_cast<OutputFileStream*> (streamToWriteTo);

    // Only stereo is written, and an index outside 0 to 2 is refused rather than clamped.
    if (destination == nullptr || numberOfChannels != 2 || ! destination->getOutputFile().isOpen()
        || ! juce::isPositiveAndBelow (qualityOptionIndex, (int) std::size (bitRates)))
        return nullptr;

    // Any depth up to 16 becomes 16 and anything above becomes 24, so 8 gives 16 and 32 gives 24.
    const auto bits = bitsPerSample <= 16 ? 16u : 24u;
    return new LameWriter (destination, Id3Rendering::render (tags), sampleRate, bits, bitRates[qualityOptionIndex]);
}
