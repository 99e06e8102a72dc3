#include "screening/ScreenedReader.h"

#if JUCE_USE_SSE_INTRINSICS
#include <emmintrin.h>
#endif

ScreenedReader::ScreenedReader (std::unique_ptr<juce::AudioFormatReader> sourceReader, juce::int64 framesInFile,
                                const ReportsReadFailure* streamFailuresToAsk, TagSet containerTags)
    : juce::AudioFormatReader (nullptr, sourceReader->getFormatName()),
      source (std::move (sourceReader)),
      tags (std::move (containerTags)),
      streamFailures (streamFailuresToAsk)
{
    sampleRate = source->sampleRate;
    bitsPerSample = source->bitsPerSample;
    numChannels = source->numChannels;
    usesFloatingPointData = source->usesFloatingPointData;
    lengthInSamples = juce::jmax ((juce::int64) 0, framesInFile);
    metadataValues = source->metadataValues;
}

namespace
{
    /** NaN and infinity become silence, the rest is clamped to -1..1. */
    void limitToFullScale (float* samples, int numSamples)
    {
        constexpr auto largest = std::numeric_limits<float>::max();
        int i = 0;

#if JUCE_USE_SSE_INTRINSICS
        // Four at a time, as a minimum, a maximum and a mask of the finite: the
        // compiler makes nested comparisons and selections of the loop below,
        // three times the instructions, and every float sound passes here.
        const auto lowest = _mm_set1_ps (-1.0f), highest = _mm_set1_ps (1.0f), largestFinite = _mm_set1_ps (largest);
        const auto magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));

        for (; i + 4 <= numSamples; i += 4)
        {
            const auto sample = _mm_loadu_ps (samples + i);
            const auto isFinite = _mm_cmple_ps (_mm_and_ps (sample, magnitude), largestFinite);
            _mm_storeu_ps (samples + i, _mm_and_ps (_mm_min_ps (_mm_max_ps (sample, lowest), highest), isFinite));
        }
#endif

        for (; i < numSamples; ++i)
        {
            const auto sample = samples[i];
            const auto clamped = sample < -1.0f ? -1.0f : (sample > 1.0f ? 1.0f : sample);
            samples[i] = (sample >= -largest && sample <= largest) ? clamped : 0.0f;
        }
    }
}

bool ScreenedReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                  juce::int64 startSampleInFile, int numSamples)
{
    clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer,
                                       startSampleInFile, numSamples, lengthInSamples);

    if (numSamples <= 0)
        return true;

    // A stream that came up short gives nothing more of the file's audio, and a
    // decoder asked again would only search it (JUCE's Ogg reader seeks anew
    // for every buffer it fills).
    const auto streamFailed = streamFailures != nullptr && streamFailures->getReadFailure().isNotEmpty();

    // Silence wherever the source writes nothing: a failing source may leave its
    // frames as they were, and the caller's buffer may hold the previous block.
    for (int channel = 0; channel < numDestChannels; ++channel)
        if (destSamples[channel] != nullptr)
            std::fill (destSamples[channel] + startOffsetInDestBuffer, destSamples[channel] + startOffsetInDestBuffer + numSamples, 0);

    sourceFailed = streamFailed || ! source->readSamples (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);

    // Integer samples are within full scale by their nature; floats can be anything.
    if (usesFloatingPointData)
    {
        for (int channel = 0; channel < numDestChannels; ++channel)
        {
            if (destSamples[channel] == nullptr)
                continue;

            limitToFullScale (reinterpret_cast<float*> (destSamples[channel] + startOffsetInDestBuffer), numSamples);
        }
    }

    // Frames within the screened length are in the file: a source that did not
    // deliver them, or whose stream came up short, failed, whatever the buffer
    // holds now. A failure stays: what follows it is not the file's audio.
    return getReadFailure().isEmpty();
}

juce::String ScreenedReader::getReadFailure() const
{
    // The stream's reason comes first: a decoder that ran out of bytes only
    // repeats it.
    if (streamFailures != nullptr && streamFailures->getReadFailure().isNotEmpty())
        return streamFailures->getReadFailure();

    if (const auto* reporter = dynamic_cast<const ReportsReadFailure*> (source.get()))
        if (const auto words = reporter->getReadFailure(); words.isNotEmpty())
            return words;

    return sourceFailed ? ReportsReadFailure::decoderStoppedEarly : juce::String();
}

bool ScreenedReader::decodeTo16Bits()
{
    if (! DecodesTo16Bits::ask (*source))
        return false;

    usesFloatingPointData = source->usesFloatingPointData;
    return true;
}

const TagSet& ScreenedReader::getTags() const
{
    const auto* carrier = dynamic_cast<const CarriesTags*> (source.get());
    return carrier != nullptr ? carrier->getTags() : tags;
}
