#include "screening/ScreenedReader.h"

ScreenedReader::ScreenedReader (std::unique_ptr<juce::AudioFormatReader> sourceReader, juce::int64 framesInFile)
    : juce::AudioFormatReader (nullptr, sourceReader->getFormatName()),
      source (std::move (sourceReader))
{
    sampleRate = source->sampleRate;
    bitsPerSample = source->bitsPerSample;
    numChannels = source->numChannels;
    usesFloatingPointData = source->usesFloatingPointData;
    lengthInSamples = juce::jmax ((juce::int64) 0, framesInFile);
    metadataValues = source->metadataValues;
}

bool ScreenedReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                  juce::int64 startSampleInFile, int numSamples)
{
    clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer,
                                       startSampleInFile, numSamples, lengthInSamples);

    if (numSamples <= 0)
        return true;

    // Silence wherever the source writes nothing: a failing source leaves its
    // frames as they were (JUCE's FLAC reader), and the caller's buffer may hold
    // the previous block.
    for (int channel = 0; channel < numDestChannels; ++channel)
        if (destSamples[channel] != nullptr)
            std::fill (destSamples[channel] + startOffsetInDestBuffer, destSamples[channel] + startOffsetInDestBuffer + numSamples, 0);

    source->readSamples (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);

    // Integer samples are within full scale by their nature; floats can be anything.
    if (usesFloatingPointData)
    {
        for (int channel = 0; channel < numDestChannels; ++channel)
        {
            if (destSamples[channel] == nullptr)
                continue;

            auto* samples = reinterpret_cast<float*> (destSamples[channel] + startOffsetInDestBuffer);

            for (int i = 0; i < numSamples; ++i)
                samples[i] = std::isfinite (samples[i]) ? juce::jlimit (-1.0f, 1.0f, samples[i]) : 0.0f;
        }
    }

    // What was read is whole: a source's failure (JUCE's MP3 reader at the end of
    // its frames) would otherwise keep AudioFormatReader::read from copying a
    // mono file's channel into the second one.
    return true;
}
