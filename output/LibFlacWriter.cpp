/*
 * Connects JUCE's writer interface to libFLAC's stream encoder. The constructor configures the
 * encoder and points its write, seek and tell callbacks at the destination stream; `ok` records
 * whether every step succeeded. Each write() converts JUCE's left-aligned samples into a reused
 * planar buffer for the encoder. The destructor finishes the stream only when `ok` is set;
 * otherwise it leaves the stream to the caller.
 */
#include "output/LibFlacWriter.h"

namespace
{
    // The client-data pointer given to init_stream is the destination stream, so every callback
    // gets it back through here.
    juce::OutputStream& streamOf (void* writer)
    {
        return *static_cast<juce::OutputStream*> (writer);
    }

    FLAC__StreamEncoderWriteStatus writeBytes (const FLAC__StreamEncoder*, const FLAC__byte bytes[], size_t numBytes,
                                               uint32_t, uint32_t, void* stream)
    {
        return streamOf (stream).write (bytes, numBytes) ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
                                                         : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }

    // libFLAC seeks back here when it finishes, to rewrite the stream header with the final
    // totals.
    FLAC__StreamEncoderSeekStatus seek (const FLAC__StreamEncoder*, FLAC__uint64 offset, void* stream)
    {
        return streamOf (stream).setPosition ((juce::int64) offset) ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK
                                                                    : FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    }

    FLAC__StreamEncoderTellStatus tell (const FLAC__StreamEncoder*, FLAC__uint64* offset, void* stream)
    {
        *offset = (FLAC__uint64) streamOf (stream).getPosition();
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    }
}

// The constructor never returns an error: callers must check isOk() before writing.
LibFlacWriter::LibFlacWriter (juce::OutputStream* destination, double rate, unsigned int channels,
                              unsigned int bits, int compressionLevel, const TagSet& tags)
    : juce::AudioFormatWriter (destination, "FLAC file", rate, channels, bits),
      metadata (tags),
      encoder (FLAC__stream_encoder_new()),
      shiftedChannels ((size_t) channels)
{
    // The streamable subset would refuse depths other than 8, 12, 16, 20 and 24
    // bits, and odd rates; the streams it allows come out the same bit for bit.
    ok = encoder != nullptr
      && FLAC__stream_encoder_set_streamable_subset (encoder, false)
      && FLAC__stream_encoder_set_channels (encoder, channels)
      && FLAC__stream_encoder_set_bits_per_sample (encoder, bits)
      && FLAC__stream_encoder_set_sample_rate (encoder, (uint32_t) rate)
      && FLAC__stream_encoder_set_compression_level (encoder, (uint32_t) compressionLevel)
      && FLAC__stream_encoder_set_metadata (encoder, metadata.getBlocks(), metadata.getNumBlocks())
      && FLAC__stream_encoder_init_stream (encoder, writeBytes, seek, tell, nullptr, destination)
             == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
}

LibFlacWriter::~LibFlacWriter()
{
    if (ok)
    {
        FLAC__stream_encoder_finish (encoder);
        output->flush();
    }
    else
    {
        // AudioFormatWriter's destructor deletes `output`. Clearing it leaves the stream with the
        // caller, as isOk() promises.
        output = nullptr;
    }

    if (encoder != nullptr)
        FLAC__stream_encoder_delete (encoder);
}

bool LibFlacWriter::write (const int** samplesToWrite, int numSamples)
{
    // There is nothing to encode, so this only reports the state. A refused writer keeps returning
    // false.
    if (! ok || numSamples <= 0)
        return ok;

    const auto needed = (size_t) numSamples * numChannels;

    // The buffer only grows and is reused while blocks fit. Its old contents don't need to be
    // kept, because every used slot is rewritten below.
    if (needed > shiftedCapacity)
    {
        shifted.malloc (needed);
        shiftedCapacity = needed;
    }

    // JUCE hands over samples left-aligned in 32 bits; libFLAC takes them right-aligned.
    const auto shift = 32 - (int) bitsPerSample;

    for (unsigned int channel = 0; channel < numChannels; ++channel)
    {
        // The layout is planar: channel c starts at c × numSamples.
        auto* destination = shifted + channel * (size_t) numSamples;
        const auto* source = samplesToWrite[channel];

        // A null channel becomes silence. For 16 bits the shift is 16, so 0x7fff0000 becomes
        // 0x7fff; the arithmetic shift keeps negative samples negative.
        for (int i = 0; i < numSamples; ++i)
            destination[i] = source != nullptr ? source[i] >> shift : 0;

        shiftedChannels[channel] = destination;
    }

    return FLAC__stream_encoder_process (encoder, shiftedChannels, (uint32_t) numSamples);
}
