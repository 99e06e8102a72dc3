#pragma once

#include "output/FlacMetadata.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <FLAC/stream_encoder.h>

/** Writes FLAC with the system's libFLAC at exactly the compression level asked
    for, at any depth from 4 to 24 bits. libFLAC itself rewrites the stream
    header when the writer is deleted, so the stream must be seekable. The
    tags go into the stream's metadata blocks, ahead of the sound.
*/
class LibFlacWriter : public juce::AudioFormatWriter
{
public:
    LibFlacWriter (juce::OutputStream* destination, double sampleRate, unsigned int numChannels,
                   unsigned int bitsPerSample, int compressionLevel, const TagSet& tags);
    ~LibFlacWriter() override;

    /** False when libFLAC refused the settings; the caller then still owns the stream. */
    bool isOk() const noexcept { return ok; }

    bool write (const int** samplesToWrite, int numSamples) override;

private:
    FlacMetadata metadata;
    FLAC__StreamEncoder* encoder = nullptr;
    bool ok = false;
    juce::HeapBlock<int> shifted;
    juce::HeapBlock<const int*> shiftedChannels;
    size_t shiftedCapacity = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibFlacWriter)
};
