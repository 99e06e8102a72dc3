/*
 * Presents helper decodes as an AudioFormatReader. open starts a first run, a DecodedStream over a
 * DecoderProcess, and gives up the source when its header is unreadable; the header fills the
 * reader's fields. Reads move forward through the current run. A read behind the position starts a
 * fresh run from frame 0 and skips ahead, which requires the same header. Failure sticks: its
 * reason is kept, and every later read that reaches the run returns false.
 */
#include "decoding_client/DecoderReader.h"

#include <unistd.h>

namespace
{
    /** The names of FFmpeg's decoders as the file list shows them. */
    juce::String getCodingName (const juce::String& decoder)
    {
        static const std::pair<const char*, const char*> names[] = {
            { "aac", "AAC" }, { "aac_latm", "AAC" }, { "alac", "ALAC" }, { "opus", "Opus" }, { "libopus", "Opus" }, { "vorbis", "Vorbis" }, { "flac", "FLAC" }, { "wmav1", "WMA 1" }, { "wmav2", "WMA 2" }, { "wmapro", "WMA Pro" }, { "wmalossless", "WMA Lossless" }, { "wavpack", "WavPack" }, { "ac3", "AC-3" }, { "eac3", "E-AC-3" }, { "amrnb", "AMR-NB" }, { "amrwb", "AMR-WB" }, { "mp3float", "MP3" }, { "mp2float", "MP2" }
        };

        for (const auto& [decoderName, shown] : names)
            if (decoder == decoderName)
                return shown;

        // Names not in the table are upper-cased; for example, "dts" is shown as "DTS".
        return decoder.startsWith ("pcm_") ? "PCM" : decoder.toUpperCase();
    }
}

std::unique_ptr<DecoderReader> DecoderReader::open (std::shared_ptr<DecoderService> service, int sourceDescriptor,
                                                    juce::int64 countedFrames, juce::String& refusal)
{
    auto run = std::make_unique<Run> (*service, sourceDescriptor, countedFrames);

    if (! run->stream.readHeader())
    {
        // The helper's reason stands alone in the file list here.
        const auto reason = run->process.finish();
        // The first letter is raised: "no sound in this file" becomes "No sound in this file".
        refusal = reason.isEmpty() ? "Not a readable audio file" : reason.substring (0, 1).toUpperCase() + reason.substring (1);

        ::close (sourceDescriptor);
        return {};
    }

    return std::unique_ptr<DecoderReader> (new DecoderReader (std::move (service), sourceDescriptor, countedFrames, std::move (run)));
}

DecoderReader::DecoderReader (std::shared_ptr<DecoderService> decoderService, int sourceDescriptor, juce::int64 countedFrames,
                              std::unique_ptr<Run> firstRun)
    : juce::AudioFormatReader (nullptr, "Decoded file"),
      service (std::move (decoderService)),
      source (sourceDescriptor),
      requestedFrames (countedFrames),
      run (std::move (firstRun)),
      tags (run->stream.tags)
{
    const auto& header = run->stream.header;
    sampleRate = header.sampleRate;
    numChannels = header.channels;
    bitsPerSample = header.depth;
    usesFloatingPointData = header.sampleFormat == StreamHeader::float32;
    // A length that comes at the end stays unknownLength; endsHere and endedLength then find where
    // the sound ends.
    lengthInSamples = header.frames == DecodedStream::unknownFrames ? unknownLength : header.frames;
    metadataValues.set (codingKey, getCodingName (run->stream.codec));
    metadataValues.set (containerKey, run->stream.container);
}

DecoderReader::~DecoderReader()
{
    // The run is deleted first, so its helper is stopped and awaited before the source descriptor
    // closes.
    run.reset();
    ::close (source);
}

bool DecoderReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                 juce::int64 startSampleInFile, int numSamples)
{
    // Past the end of a sound whose length came at its end: silence.
    if (endedLength >= 0 && startSampleInFile >= endedLength)
    {
        clear (destSamples, numDestChannels, startOffsetInDestBuffer, numSamples);
        return true;
    }

    // Once a read has failed, every later read fails too.
    if (failure.isNotEmpty() || ! moveTo (startSampleInFile))
        return false;

    // The request is clamped to what the length leaves. For example, with a length of 1000 at
    // position 900, asking for 512 gives 100.
    const auto wanted = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, lengthInSamples - position);
    const auto got = run->stream.readFrames (destSamples, numDestChannels, startOffsetInDestBuffer, wanted);
    position += got;

    // A short read succeeds only as the end of a sound whose length came late; otherwise it fails
    // with the helper's reason, or decoderStoppedEarly.
    return got == wanted || endsHere (destSamples, numDestChannels, startOffsetInDestBuffer, got, numSamples)
        || fail (decoderStoppedEarly);
}

bool DecoderReader::endsHere (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, int framesRead, int numSamples)
{
    // A sound whose length comes at its end ends where the helper says it ended,
    // once every frame it sent has been read; silence follows.
    if (lengthInSamples != unknownLength || run->process.getEndedFrames() != position)
        return false;

    endedLength = position;
    // Silence fills whatever the ended sound could not.
    clear (destSamples, numDestChannels, startOffsetInDestBuffer + framesRead, numSamples - framesRead);
    return true;
}

void DecoderReader::clear (int* const* destSamples, int numDestChannels, int startOffset, int numSamples)
{
    for (int channel = 0; channel < numDestChannels; ++channel)
        if (destSamples[channel] != nullptr)
            std::fill (destSamples[channel] + startOffset, destSamples[channel] + startOffset + numSamples, 0);
}

bool DecoderReader::moveTo (juce::int64 frame)
{
    // A run cannot go back, so a read behind the position decodes again from frame 0.
    if (frame < position)
    {
        // A fresh run must decode the same sound: the same header.
        const auto previous = run->stream.header;
        // Passing the frames already known saves the fresh run from counting them again.
        run = std::make_unique<Run> (*service, source, previous.frames >= 0 ? previous.frames : requestedFrames);
        position = 0;

        // header refers into the new stream, so after readHeader it holds the fresh values.
        const auto& header = run->stream.header;

        // A fresh run whose header differs is not the same sound, and reading it would mix two
        // sounds.
        if (! run->stream.readHeader() || header.frames != previous.frames || header.sampleRate != previous.sampleRate
            || header.channels != previous.channels || header.sampleFormat != previous.sampleFormat)
            return fail (fileChanged);
    }

    // A forward move decodes and drops every frame up to the target.
    position += run->stream.skipFrames (frame - position);
    return position == frame || fail (decoderStoppedEarly);
}

bool DecoderReader::fail (const juce::String& fallbackReason)
{
    // finish awaits the helper, and its own reason is preferred to the fallback.
    const auto reason = run->process.finish();
    failure = reason.isNotEmpty() ? reason : fallbackReason;
    return false;
}
