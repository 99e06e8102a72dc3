#include "readers/Mpg123Reader.h"

#include <mpg123.h>

#include <utility>

namespace
{
    mpg123_ssize_t readFromStream (void* stream, void* buffer, size_t bytes)
    {
        return static_cast<juce::InputStream*> (stream)->read (buffer, juce::jmin (bytes, (size_t) std::numeric_limits<int>::max()));
    }

    off_t seekInStream (void* opaque, off_t offset, int whence)
    {
        auto* stream = static_cast<juce::InputStream*> (opaque);
        const auto base = whence == SEEK_CUR ? stream->getPosition() : whence == SEEK_END ? stream->getTotalLength()
                                                                                          : 0;
        const auto target = base + (juce::int64) offset;

        if (whence < SEEK_SET || whence > SEEK_END || target < 0 || ! stream->setPosition (target))
            return -1;

        return (off_t) stream->getPosition();
    }

    /** Every rate libmpg123 decodes, in the encoding at the file's own rate and channels. */
    bool takeOnly (mpg123_handle* handle, int encoding)
    {
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates (&rates, &count);
        auto ok = mpg123_format_none (handle) == MPG123_OK;

        for (size_t i = 0; i < count; ++i)
            ok = ok && mpg123_format (handle, rates[i], MPG123_MONO | MPG123_STEREO, encoding) == MPG123_OK;

        return ok;
    }
}

Mpg123Reader::Mpg123Reader (juce::InputStream* source)
    : juce::AudioFormatReader (source, "MP3 file"),
      encoding (MPG123_ENC_FLOAT_32)
{
    bitsPerSample = 32;
    usesFloatingPointData = true;

    if (! open() && handle != nullptr)
    {
        mpg123_delete (handle);
        handle = nullptr;
    }
}

Mpg123Reader::~Mpg123Reader()
{
    if (handle != nullptr)
        mpg123_delete (handle);
}

bool Mpg123Reader::open()
{
    // ID3v2 tags are skipped unread, so that a tag's size claims cost no memory.
    // The stream holds only frames: libmpg123 is told its size rather than look
    // at its end for an ID3v1 tag, which the last frame's bytes could resemble.
    // Resampling is off: the file is read at its own rate.
    constexpr long flags = MPG123_GAPLESS | MPG123_QUIET | MPG123_SKIP_ID3V2 | MPG123_NO_PEEK_END
                         | MPG123_FORCE_SEEKABLE | MPG123_NO_FRANKENSTEIN;

    handle = mpg123_new (nullptr, nullptr);
    long rate = 0;
    int channels = 0, given = 0;

    if (handle == nullptr)
        return false;

    if (mpg123_param (handle, MPG123_FLAGS, flags, 0.0) != MPG123_OK || ! takeOnly (handle, encoding)
        || mpg123_replace_reader_handle (handle, readFromStream, seekInStream, nullptr) != MPG123_OK
        || mpg123_open_handle (handle, input) != MPG123_OK
        || mpg123_set_filesize (handle, (off_t) input->getTotalLength()) != MPG123_OK
        || mpg123_getformat (handle, &rate, &channels, &given) != MPG123_OK
        || given != encoding || channels < 1 || channels > 2)
        return false;

    sampleRate = (double) rate;
    numChannels = (unsigned int) channels;
    lengthInSamples = juce::jmax ((juce::int64) 0, (juce::int64) mpg123_length (handle));
    return true;
}

bool Mpg123Reader::decodeNextFrame()
{
    off_t frameNumber = 0;
    unsigned char* audio = nullptr;
    size_t bytes = 0;

    // A frame can decode to nothing (gapless trimming of the first and last frames).
    for (int result = MPG123_OK; result == MPG123_OK || result == MPG123_NEW_FORMAT;)
    {
        result = mpg123_decode_frame (handle, &frameNumber, &audio, &bytes);

        if (result == MPG123_OK && bytes > 0)
        {
            decoded = audio;
            decodedFrames = (int) (bytes / ((size_t) mpg123_encsize (encoding) * numChannels));
            return true;
        }
    }

    return false;
}

void Mpg123Reader::seekTo (juce::int64 frame)
{
    decoded = nullptr;
    decodedFrames = 0;
    const auto reached = mpg123_seek (handle, (off_t) frame, SEEK_SET);
    position = reached >= 0 ? (juce::int64) reached : lengthInSamples;
}

bool Mpg123Reader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                juce::int64 startSampleInFile, int numSamples)
{
    if (startSampleInFile != position)
        seekTo (startSampleInFile);

    while (numSamples > 0 && (decodedFrames > 0 || decodeNextFrame()))
    {
        const auto frames = juce::jmin (numSamples, decodedFrames);

        for (int channel = 0; channel < juce::jmin (numDestChannels, (int) numChannels); ++channel)
            if (destSamples[channel] != nullptr)
                copyChannel (destSamples[channel] + startOffsetInDestBuffer, channel, frames);

        decoded += (size_t) frames * numChannels * (size_t) mpg123_encsize (encoding);
        decodedFrames -= frames;
        position += frames;
        startOffsetInDestBuffer += frames;
        numSamples -= frames;
    }

    // What libmpg123 did not give (the end of the stream, or a frame it could not
    // decode) is silence, which is 0 as a float and as an integer.
    for (int channel = 0; channel < numDestChannels; ++channel)
        if (destSamples[channel] != nullptr && numSamples > 0)
            std::fill_n (destSamples[channel] + startOffsetInDestBuffer, numSamples, 0);

    return numSamples == 0;
}

void Mpg123Reader::copyChannel (int* destination, int channel, int frames) const
{
    const auto step = (int) numChannels;

    if (encoding == MPG123_ENC_FLOAT_32)
    {
        const auto* floats = reinterpret_cast<const float*> (decoded) + channel;
        auto* dest = reinterpret_cast<float*> (destination);

        for (int i = 0; i < frames; ++i)
            dest[i] = floats[i * step];
    }
    else
    {
        const auto* shorts = reinterpret_cast<const int16_t*> (decoded) + channel;

        for (int i = 0; i < frames; ++i)
            destination[i] = (int) shorts[i * step] * 65536;
    }
}

bool Mpg123Reader::decodeTo16Bits()
{
    if (handle == nullptr || encoding != MPG123_ENC_FLOAT_32 || ! input->setPosition (0))
        return false;

    auto* const floatHandle = std::exchange (handle, nullptr);
    encoding = MPG123_ENC_SIGNED_16;
    const auto opened = open();

    // A stream libmpg123 will not give as integers stays as it was, read from its start.
    if (! opened)
    {
        if (handle != nullptr)
            mpg123_delete (handle);

        handle = floatHandle;
        encoding = MPG123_ENC_FLOAT_32;
        seekTo (0);
        return false;
    }

    mpg123_delete (floatHandle);
    decoded = nullptr;
    decodedFrames = 0;
    position = 0;
    usesFloatingPointData = false;
    return true;
}
