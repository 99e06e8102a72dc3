/*
 * Reads FLAC through libFLAC's stream decoder, which pulls bytes from the JUCE input stream
 * through static callbacks that recover the reader from the client pointer. takeFrame stores each
 * decoded frame, planar and left-aligned, with its sample range. readSamples copies from that
 * frame and decodes on or seeks when a request lies outside it. Metadata callbacks fill the stream
 * properties and the tags. Decoder errors and the MD5 check at the end set failure, after which
 * reads stop and give silence.
 */
#include "readers/LibFlacReader.h"
#include "tags/TagText.h"
#include "tags/VorbisComment.h"

namespace
{
    // Every callback gets this reader as the client data passed to init_stream.
    LibFlacReader& readerOf (void* reader)
    {
        return *static_cast<LibFlacReader*> (reader);
    }

    juce::String describeDamage (FLAC__StreamDecoderErrorStatus status)
    {
        switch (status)
        {
            case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC: return "damaged FLAC data (lost sync)";
            case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER: return "damaged FLAC data (a bad frame header)";
            case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH: return "damaged FLAC data (a frame fails its CRC)";
            default: return "damaged FLAC data";
        }
    }
}

LibFlacReader::LibFlacReader (juce::InputStream* source)
    : juce::AudioFormatReader (source, "FLAC file")
{
    // The reader is usable only when a decoder exists, the metadata was read, and the stream info
    // set a positive rate.
    ok = decoder != nullptr && start() && sampleRate > 0.0;
}

LibFlacReader::~LibFlacReader()
{
    if (decoder != nullptr)
        FLAC__stream_decoder_delete (decoder);
}

bool LibFlacReader::start()
{
    // A tag block libFLAC cannot parse stops its reading of the metadata, or
    // sends it hunting for frames through the blocks after it: the stream is
    // then read again without the tags.
    if (startDecoding (true) && ! tags.isUnreadable())
        return true;

    // finish resets the decoder so that it can be initialised again for the pass without tags.
    FLAC__stream_decoder_finish (decoder);
    const auto started = startDecoding (false);
    // Marked after startDecoding, which empties the tags, so the mark survives.
    tags.markUnreadable();
    return started;
}

bool LibFlacReader::startDecoding (bool withTags)
{
    // The signature is checked only when every frame was decoded in order from
    // the start: libFLAC stops checking after a seek. Each start reads the
    // metadata again, and the tags with it.
    tags = {};
    // The steps short-circuit, so a failed rewind or option leaves running false. Without tags,
    // only the stream info is delivered, which is libFLAC's default.
    running = input->setPosition (0)
           && FLAC__stream_decoder_set_md5_checking (decoder, true)
           && (! withTags
               || (FLAC__stream_decoder_set_metadata_respond (decoder, FLAC__METADATA_TYPE_VORBIS_COMMENT)
                   && FLAC__stream_decoder_set_metadata_respond (decoder, FLAC__METADATA_TYPE_PICTURE)))
           && FLAC__stream_decoder_init_stream (decoder, readBytes, seekBytes, tellBytes, lengthOfBytes, isAtEnd,
                                                takeFrame, takeMetadata, takeError, this)
                  == FLAC__STREAM_DECODER_INIT_STATUS_OK;
    // Emptied so that no frame from before the restart is taken for the new stream.
    frameRange = {};
    return running && FLAC__stream_decoder_process_until_end_of_metadata (decoder);
}

//==============================================================================
bool LibFlacReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                 juce::int64 startSampleInFile, int numSamples)
{
    // The loop runs while failure is empty and the needed sample is either in the held frame or
    // reachable by decoding or seeking.
    while (numSamples > 0 && failure.isEmpty()
           && (frameRange.contains (startSampleInFile) || decodeFrom (startSampleInFile)))
    {
        // A frame covering 8192–12288 and a request at 9000 for 5000 samples copies 3288 from
        // offset 808, then decodes the next frame for the rest.
        const auto offset = (int) (startSampleInFile - frameRange.getStart());
        const auto frames = (int) juce::jmin ((juce::int64) numSamples, frameRange.getEnd() - startSampleInFile);

        for (int channel = 0; channel < numDestChannels; ++channel)
        {
            if (destSamples[channel] == nullptr)
                continue;

            // Samples are planar, so channel c starts at c × the frame's length.
            if (channel < (int) numChannels)
                std::copy_n (frameSamples.data() + channel * frameRange.getLength() + offset, frames, destSamples[channel] + startOffsetInDestBuffer);
            else
                std::fill_n (destSamples[channel] + startOffsetInDestBuffer, frames, 0);
        }

        startSampleInFile += frames;
        startOffsetInDestBuffer += frames;
        numSamples -= frames;
    }

    // Whatever a failure left unread is zeroed rather than left holding old data.
    for (int channel = 0; channel < numDestChannels; ++channel)
        if (destSamples[channel] != nullptr && numSamples > 0)
            std::fill_n (destSamples[channel] + startOffsetInDestBuffer, numSamples, 0);

    return numSamples == 0 && failure.isEmpty();
}

bool LibFlacReader::decodeFrom (juce::int64 sample)
{
    // The sample just after the held frame, while the decoder runs, is decoded in order. Any other
    // sample, or a decoder finished by the MD5 check, needs a seek.
    return running && sample == frameRange.getEnd() ? decodeNextFrame() : seekTo (sample);
}

bool LibFlacReader::decodeNextFrame()
{
    const auto previous = frameRange;

    // A call that yields no new frame means the data ran out before the last frame.
    if (! FLAC__stream_decoder_process_single (decoder) || frameRange == previous)
    {
        if (failure.isEmpty())
            failure = "the FLAC data ends before its last frame";

        return false;
    }

    // A frame that does not start where the previous one ended means frames were skipped, and this
    // is recorded as lost sync.
    if (frameRange.getStart() != previous.getEnd() && failure.isEmpty())
        failure = describeDamage (FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC);

    // Only reaching the last sample in order leads to the MD5 comparison.
    if (frameRange.getEnd() == lengthInSamples)
        checkSignature();

    return failure.isEmpty();
}

bool LibFlacReader::seekTo (juce::int64 sample)
{
    // Once finished, the decoder starts again from the metadata.
    if (! running && ! start())
    {
        failure = "the FLAC data cannot be read again";
        return false;
    }

    // A seek tries frames where the search lands, not where the audio is asked
    // for: what it stumbles on there is no damage to the frames read.
    seeking = true;
    // The seeking flag lets takeError ignore what the search meets along the way.
    const auto reached = FLAC__stream_decoder_seek_absolute (decoder, (FLAC__uint64) sample);
    seeking = false;

    // A seek that reports success but holds no frame with the sample also fails. The flush drops
    // libFLAC's half-read state.
    if (! reached || ! frameRange.contains (sample))
    {
        FLAC__stream_decoder_flush (decoder);
        frameRange = {};
        failure = "seeking in the FLAC data failed";
        return false;
    }

    return true;
}

void LibFlacReader::checkSignature()
{
    // Finishing compares the signature, when the stream has one and was decoded
    // whole from its start; the decoder is initialised again should more be read.
    running = false;

    if (! FLAC__stream_decoder_finish (decoder) && failure.isEmpty())
        failure = "the decoded audio does not match the FLAC file's MD5 signature";
}

//==============================================================================
FLAC__StreamDecoderReadStatus LibFlacReader::readBytes (const FLAC__StreamDecoder*, FLAC__byte* bytes, size_t* numBytes, void* reader)
{
    // The request is capped at the largest int InputStream::read takes, and a negative result
    // counts as zero bytes.
    auto& in = *readerOf (reader).input;
    *numBytes = (size_t) juce::jmax (0, in.read (bytes, (int) juce::jmin (*numBytes, (size_t) std::numeric_limits<int>::max())));

    if (*numBytes > 0)
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;

    // No bytes at the stream's end means end of stream; no bytes before it aborts decoding.
    return in.isExhausted() ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_ABORT;
}

FLAC__StreamDecoderSeekStatus LibFlacReader::seekBytes (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* reader)
{
    return readerOf (reader).input->setPosition ((juce::int64) offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                       : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

FLAC__StreamDecoderTellStatus LibFlacReader::tellBytes (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* reader)
{
    *offset = (FLAC__uint64) readerOf (reader).input->getPosition();
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus LibFlacReader::lengthOfBytes (const FLAC__StreamDecoder*, FLAC__uint64* length, void* reader)
{
    *length = (FLAC__uint64) readerOf (reader).input->getTotalLength();
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool LibFlacReader::isAtEnd (const FLAC__StreamDecoder*, void* reader)
{
    return readerOf (reader).input->isExhausted();
}

FLAC__StreamDecoderWriteStatus LibFlacReader::takeFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                         const FLAC__int32* const buffer[], void* client)
{
    auto& reader = readerOf (client);
    const auto frames = (int) frame->header.blocksize;
    // Channels beyond the stream info's count are dropped, so a frame with extra channels stays
    // within frameSamples.
    const auto channels = (int) juce::jmin (frame->header.channels, reader.numChannels);
    // Left-aligns samples to 32 bits: 16-bit data shifts by 16, so 1 becomes 65536. The depth is
    // clamped to 1–32 to keep the shift in range, and the shift is done unsigned so negative
    // samples shift cleanly.
    const auto shift = 32 - (int) juce::jlimit (1u, 32u, frame->header.bits_per_sample);

    // Sized to this frame's length times the stream's channels, so frames of any block size fit.
    reader.frameSamples.resize ((size_t) frames * reader.numChannels);

    for (int channel = 0; channel < channels; ++channel)
    {
        auto* samples = reader.frameSamples.data() + channel * frames;

        for (int i = 0; i < frames; ++i)
            samples[i] = (int) ((juce::uint32) buffer[channel][i] << shift);
    }

    // A frame of fewer channels than the stream's (a damaged one) leaves the others silent.
    std::fill (reader.frameSamples.begin() + channels * frames, reader.frameSamples.end(), 0);

    // libFLAC numbers every frame by its first sample.
    const auto first = (juce::int64) frame->header.number.sample_number;
    // readSamples and decodeNextFrame compare this range to see which samples are held and whether
    // decoding advanced.
    reader.frameRange = { first, first + frames };
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void LibFlacReader::takeMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
{
    auto& reader = readerOf (client);

    // Only stream info and the kinds requested in startDecoding arrive here, so anything other
    // than a picture is taken as a Vorbis comment.
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
        reader.takeStreamInfo (metadata->data.stream_info);
    else
        reader.takeTags (*metadata);
}

void LibFlacReader::takeStreamInfo (const FLAC__StreamMetadata_StreamInfo& info)
{
    // These set the reader's properties, which the constructor's rate check and decodeNextFrame's
    // end test rely on.
    sampleRate = info.sample_rate;
    numChannels = info.channels;
    bitsPerSample = info.bits_per_sample;
    lengthInSamples = (juce::int64) info.total_samples;
    usesFloatingPointData = false;
}

void LibFlacReader::takeTags (const FLAC__StreamMetadata& metadata)
{
    if (metadata.type == FLAC__METADATA_TYPE_PICTURE)
    {
        // libFLAC checks the lengths, not the texts.
        const auto& block = metadata.data.picture;
        const auto* mimeType = reinterpret_cast<const juce::uint8*> (block.mime_type);
        // The MIME type is decoded as Latin-1 and the description as UTF-8. A description that
        // fails to decode costs the tags, not the sound.
        const auto mimeText = TagText::decode (TagText::Encoding::latin1, mimeType, std::strlen (block.mime_type));
        const auto description = TagText::decode (TagText::Encoding::utf8, block.description,
                                                  std::strlen (reinterpret_cast<const char*> (block.description)));

        if (! description)
        {
            tags.markUnreadable();
            return;
        }

        TagPicture picture;
        picture.pictureType = (int) block.type;
        picture.mimeType = *mimeText;
        picture.description = *description;
        picture.data.append (block.data, block.data_length);
        tags.offerPicture (std::move (picture));
        return;
    }

    const auto& comments = metadata.data.vorbis_comment;

    // Stops at the first entry that leaves the tags unreadable.
    for (FLAC__uint32 i = 0; i < comments.num_comments && ! tags.isUnreadable(); ++i)
        VorbisComment::addEntry (tags, comments.comments[i].entry, comments.comments[i].length);
}

void LibFlacReader::takeError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client)
{
    // Apart from bad metadata and errors during a seek, only the first error is kept, so failure
    // names the earliest damage.
    auto& reader = readerOf (client);

    // A tag block libFLAC could not parse costs the tags, and the sound is read on.
    if (status == FLAC__STREAM_DECODER_ERROR_STATUS_BAD_METADATA)
        reader.tags.markUnreadable();
    else if (! reader.seeking && reader.failure.isEmpty())
        reader.failure = describeDamage (status);
}
