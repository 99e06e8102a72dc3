/*
 * Makes FLAC writers backed by LibFlacWriter, and offers 8, 16 and 24 bits.
 */
#include "output/FlacFormat.h"
#include "output/LibFlacWriter.h"

juce::Array<int> FlacFormat::getPossibleBitDepths()
{
    return { 8, 16, 24 };
}

juce::AudioFormatWriter* FlacFormat::createWriterFor (juce::OutputStream* streamToWriteTo, double sampleRateToUse,
                                                      unsigned int numberOfChannels, int bitsPerSample,
                                                      const juce::StringPairArray&, int qualityOptionIndex)
{
    // Any depth from 4 to 24 bits is accepted, although only 8, 16 and 24 are offered. A null
    // stream is refused.
    if (streamToWriteTo == nullptr || bitsPerSample < 4 || bitsPerSample > 24)
        return nullptr;

    // The quality options are the compression levels, "0 (Fastest)" to "8 (Highest quality)".
    auto writer = std::make_unique<LibFlacWriter> (streamToWriteTo, sampleRateToUse, numberOfChannels,
                                                   (unsigned int) bitsPerSample, juce::jlimit (0, 8, qualityOptionIndex));

    // The caller receives the writer only when it reports isOk. Otherwise the writer is destroyed
    // here and null is returned.
    return writer->isOk() ? writer.release() : nullptr;
}
