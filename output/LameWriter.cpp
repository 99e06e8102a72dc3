#include "output/LameWriter.h"

namespace
{
    // lame_encode_flush asks for this much room, and the Info frame fits in it.
    constexpr size_t flushBytes = 7200;

    // lame's own bound on what numSamples frames can encode to.
    size_t getEncodedBound (int numSamples)
    {
        return (size_t) numSamples * 5 / 4 + flushBytes;
    }
}

LameWriter::LameWriter (OutputFileStream* destination, const juce::MemoryBlock& leadingTag, double rate,
                        unsigned int bits, int bitRate)
    : juce::AudioFormatWriter (destination, "MP3 file", rate, 2, bits),
      file (destination->getOutputFile())
{
    if (! start (leadingTag, bitRate))
        lame_close (std::exchange (encoder, nullptr));
}

LameWriter::~LameWriter()
{
    if (encoder == nullptr)
        return;

    if (! file.hasFailed())
        finish();

    lame_close (encoder);
}

//==============================================================================
bool LameWriter::start (const juce::MemoryBlock& leadingTag, int bitRate)
{
    encoder = lame_init();

    if (encoder == nullptr)
        return fail ("The MP3 encoder cannot be started: out of memory");

    lame_set_num_channels (encoder, 2);
    lame_set_in_samplerate (encoder, juce::roundToInt (sampleRate));
    lame_set_VBR (encoder, vbr_off);
    lame_set_brate (encoder, bitRate);

    // As the lame program does by default: the Info frame carries the track's gain.
    lame_set_findReplayGain (encoder, 1);

    // The caller's tag leads the file; lame would put its own before it.
    lame_set_write_id3tag_automatic (encoder, 0);

    if (lame_init_params (encoder) < 0)
        return fail ("The MP3 encoder cannot encode " + juce::String (bitRate) + " kbit/s at " + juce::String (sampleRate) + " Hz");

    // The encoder's first frame is the room for the Info frame, written at the end.
    // An empty block has no data to point to.
    if (! leadingTag.isEmpty() && ! output->write (leadingTag.getData(), leadingTag.getSize()))
        return false;

    infoFrameOffset = output->getPosition();
    return true;
}

bool LameWriter::write (const int** samplesToWrite, int numSamples)
{
    if (encoder == nullptr || file.hasFailed())
        return false;

    if ((size_t) numSamples > capacity)
    {
        capacity = (size_t) numSamples;

        for (auto& channel : channels)
            channel.realloc (capacity);

        encoded.realloc (getEncodedBound (numSamples));
    }

    // JUCE hands samples as 32-bit integers: keep the bits a file of this depth keeps.
    const auto kept = (int) (0xffffffffu << (32 - bitsPerSample));

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            channels[c][i] = samplesToWrite[c][i] & kept;

    return writeEncoded (lame_encode_buffer_int (encoder, channels[0], channels[1], numSamples, encoded,
                                                 (int) getEncodedBound (numSamples)));
}

bool LameWriter::writeEncoded (int numBytes)
{
    if (numBytes < 0)
        return fail ("The MP3 encoder failed (error " + juce::String (numBytes) + ")");

    // A failed write has failed the file with its reason.
    return output->write (encoded, (size_t) numBytes);
}

void LameWriter::finish()
{
    if (capacity == 0)
        encoded.realloc (flushBytes);

    if (! writeEncoded (lame_encode_flush (encoder, encoded, (int) flushBytes)))
        return;

    const auto frameBytes = lame_get_lametag_frame (encoder, encoded, flushBytes);

    if (frameBytes == 0 || frameBytes > flushBytes)
    {
        fail ("The MP3 encoder gave no Info frame");
        return;
    }

    const auto end = output->getPosition();

    if (output->setPosition (infoFrameOffset) && output->write (encoded, frameBytes))
        output->setPosition (end);
    else
        fail ("The MP3 file's Info frame cannot be written");
}

bool LameWriter::fail (const juce::String& reason)
{
    // The file keeps the first reason: the cause, not what followed from it.
    file.fail (reason);
    return false;
}
