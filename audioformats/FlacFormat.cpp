/*
 * Widens FLAC writing to every depth libFLAC encodes and all nine compression levels, and routes
 * reading through LibFlacReader opened by OwnReader.
 */
#include "audioformats/FlacFormat.h"
#include "output/LibFlacWriter.h"
#include "readers/LibFlacReader.h"
#include "readers/OwnReader.h"

namespace
{
    // The depths libFLAC encodes.
    constexpr int minBitsPerSample = 4;
    constexpr int maxBitsPerSample = 24;
}

juce::Array<int> FlacFormat::getPossibleBitDepths()
{
    juce::Array<int> depths;

    // Yields 4 to 24 inclusive, 21 depths in all.
    for (int bits = minBitsPerSample; bits <= maxBitsPerSample; ++bits)
        depths.add (bits);

    return depths;
}

juce::AudioFormatWriter* FlacFormat::createTaggedWriterFor (juce::OutputStream* streamToWriteTo, double sampleRateToUse,
                                                            unsigned int numberOfChannels, int bitsPerSample,
                                                            int qualityOptionIndex, const TagSet& tags)
{
    // Depths outside that range are refused here, before any encoder is made.
    if (streamToWriteTo == nullptr || bitsPerSample < minBitsPerSample || bitsPerSample > maxBitsPerSample)
        return nullptr;

    // The quality options are the compression levels, "0 (Fastest)" to "8 (Highest quality)".
    auto writer = std::make_unique<LibFlacWriter> (streamToWriteTo, sampleRateToUse, numberOfChannels,
                                                   (unsigned int) bitsPerSample, juce::jlimit (0, 8, qualityOptionIndex), tags);

    // A writer that reports not ok is destroyed with the unique_ptr and nullptr is returned; the
    // caller owns any writer released.
    return writer->isOk() ? writer.release() : nullptr;
}

juce::AudioFormatReader* FlacFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    return OwnReader::open<LibFlacReader> (sourceStream, deleteStreamIfOpeningFails);
}
