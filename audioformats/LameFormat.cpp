#include "audioformats/LameFormat.h"
#include "output/LamePipeWriter.h"
#include "output/OutputFileStream.h"

#include <csignal>

LameFormat::LameFormat (const juce::File& encoderToUse)
    : juce::LAMEEncoderAudioFormat (encoderToUse),
      encoder (encoderToUse)
{
    std::signal (SIGPIPE, SIG_IGN);
}

juce::Array<int> LameFormat::getPossibleBitDepths()
{
    return { 16, 24 };
}

juce::AudioFormatWriter* LameFormat::createWriterFor (juce::OutputStream* streamToWriteTo, double sampleRateToUse,
                                                      unsigned int numberOfChannels, int bitsPerSample,
                                                      const juce::StringPairArray&, int qualityOptionIndex)
{
    auto* stream = dynamic_cast<OutputFileStream*> (streamToWriteTo);
    const auto option = getQualityOptions()[qualityOptionIndex];

    if (stream == nullptr || ! stream->getOutputFile().isOpen() || numberOfChannels != 2 || ! option.endsWith (" CBR"))
        return nullptr;

    // The widths lame takes as raw input: every depth fits in one of them.
    const auto bits = bitsPerSample <= 16 ? 16u : 24u;

    return new LamePipeWriter (stream, encoder, { "--cbr", "-b", juce::String (option.getIntValue()) }, sampleRateToUse, bits);
}
