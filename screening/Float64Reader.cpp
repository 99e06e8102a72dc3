/*
 * Decodes interleaved little-endian 64-bit float samples into JUCE's 32-bit float buffers. The
 * constructor fixes the layout that the screening found. readSamples seeks to the wanted frame and
 * converts the data in chunks through a fixed buffer.
 */
#include "screening/Float64Reader.h"

Float64Reader::Float64Reader (juce::InputStream* source, double rate, unsigned int channels, juce::int64 dataStartInStream, juce::int64 frames)
    : juce::AudioFormatReader (source, "WAV file"),
      dataStart (dataStartInStream)
{
    sampleRate = rate;
    bitsPerSample = 64;
    numChannels = channels;
    usesFloatingPointData = true;
    lengthInSamples = frames;
}

namespace
{
    /** A sample as a float, clamped first: a double beyond a float's range has no conversion. */
    float getSample (const char* data)
    {
        // The bytes are read as a little-endian integer and copied into a double. This keeps the
        // conversion independent of the host's byte order.
        const auto bits = juce::ByteOrder::littleEndianInt64 (data);
        double value;
        std::memcpy (&value, &bits, sizeof (value));
        return (float) juce::jlimit (-1.0, 1.0, value);
    }
}

bool Float64Reader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                 juce::int64 startSampleInFile, int numSamples)
{
    // JUCE zeroes the destination past lengthInSamples and cuts numSamples down to the frames that
    // exist.
    clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer,
                                       startSampleInFile, numSamples, lengthInSamples);

    const auto bytesPerFrame = (int) numChannels * 8;
    input->setPosition (dataStart + startSampleInFile * bytesPerFrame);

    while (numSamples > 0)
    {
        // Each pass converts at most one buffer's worth of whole frames: two channels take 16
        // bytes a frame, so 512 frames.
        const auto frames = juce::jmin (numSamples, bytesPerRead / bytesPerFrame);
        const auto bytesRead = juce::jmax (0, input->read (bytes, frames * bytesPerFrame));
        // When the stream ends early, the unread bytes are zeroed, so the missing frames read as
        // silence.
        std::fill (bytes + bytesRead, bytes + frames * bytesPerFrame, 0);

        for (int channel = 0; channel < numDestChannels; ++channel)
        {
            if (destSamples[channel] == nullptr)
                continue;

            auto* dest = reinterpret_cast<float*> (destSamples[channel]) + startOffsetInDestBuffer;

            for (int i = 0; i < frames; ++i)
                dest[i] = channel < (int) numChannels ? getSample (bytes + (i * (int) numChannels + channel) * 8) : 0.0f;
        }

        startOffsetInDestBuffer += frames;
        numSamples -= frames;
    }

    return true;
}
