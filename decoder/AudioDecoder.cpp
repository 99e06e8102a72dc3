/*
 * Decodes the source's audio stream with FFmpeg into interleaved 4-byte PCM. open() must come
 * first: it opens the decoder, receives the first frame, and builds the swresample converter from
 * that frame's rate and layout, leaving the frame held (hasFrame). decodeTo() then pulls frames
 * and converts each one either straight into the PcmOutput's buffer or into converted, from which
 * the first two channels are copied. countFrames() instead consumes the rest of the stream only to
 * count frames. Failures return an ExitStatus code and leave a reason in problem.
 */
#include "AudioDecoder.h"
#include "protocol/ExitStatus.h"

#include <cstring>

extern "C"
{
#include <libavutil/opt.h>
}

namespace
{
    // Packing the format first means planar FLTP and DBLP also count as float.
    bool isFloatFormat (AVSampleFormat format)
    {
        const auto packed = av_get_packed_sample_fmt (format);
        return packed == AV_SAMPLE_FMT_FLT || packed == AV_SAMPLE_FMT_DBL;
    }

    // Only native-order layouts are known well enough to mix down; layouts with an unspecified
    // order keep their channels.
    bool isKnownSurround (const AVChannelLayout& layout)
    {
        return layout.order == AV_CHANNEL_ORDER_NATIVE && layout.nb_channels > 2;
    }
}

AudioDecoder::AudioDecoder (DemuxedSource& sourceToDecode)
    : source (sourceToDecode)
{
}

AudioDecoder::~AudioDecoder()
{
    swr_free (&converter);
    av_frame_free (&frame);
    av_packet_free (&packet);
    avcodec_free_context (&context);
}

int AudioDecoder::open()
{
    const auto* parameters = source.getStream()->codecpar;
    // The type check rejects a codec id that resolves to a decoder for something other than audio.
    codec = avcodec_find_decoder (parameters->codec_id);
    frame = av_frame_alloc();
    packet = av_packet_alloc();

    if (codec == nullptr || codec->type != AVMEDIA_TYPE_AUDIO || frame == nullptr || packet == nullptr)
    {
        problem = "no decoder for this sound";
        return ExitStatus::unreadable;
    }

    context = avcodec_alloc_context3 (codec);
    AVDictionary* options = nullptr;
    // The whitelist limits which decoders may open, and decoding runs on a single thread.
    av_dict_set (&options, "codec_whitelist", DemuxedSource::audioDecoders, 0);
    av_dict_set (&options, "threads", "1", 0);

    const auto opened = context != nullptr && avcodec_parameters_to_context (context, parameters) >= 0
                     && avcodec_open2 (context, codec, &options) >= 0;
    // avcodec_open2() leaves any options it did not use in the dictionary, so the dictionary is
    // freed either way.
    av_dict_free (&options);

    if (! opened)
    {
        problem = "the decoder refuses this sound";
        return ExitStatus::unreadable;
    }

    // The first frame is needed before conversion can be set up; a sound that yields no frame at
    // all counts as ending early.
    if (const auto received = receiveFrame(); received != 0)
        return received == endOfSound ? failEarlyEnd() : received;

    return setUpConversion();
}

// Returns 0 with a frame in frame, endOfSound, or ExitStatus::damaged, feeding packets for as long
// as the decoder asks for more input (EAGAIN).
int AudioDecoder::receiveFrame()
{
    for (;;)
    {
        const auto received = avcodec_receive_frame (context, frame);

        if (received == 0)
            return 0;

        if (received == AVERROR_EOF)
            return endOfSound;

        if (received != AVERROR (EAGAIN))
        {
            problem = "damaged sound data";
            return ExitStatus::damaged;
        }

        if (source.readPacket (packet))
        {
            // A lossy decoder conceals a damaged frame; a packet it cannot take
            // at all is left out, and the shortfall shows at the end.
            avcodec_send_packet (context, packet);
            av_packet_unref (packet);
        }
        else if (avcodec_send_packet (context, nullptr) < 0)
            return endOfSound;
    }
}

int AudioDecoder::failEarlyEnd()
{
    problem = source.hasFailed() ? "the file cannot be read to its end" : "the sound ends early";
    return ExitStatus::damaged;
}

int64_t AudioDecoder::countFrames()
{
    // The frame held since open() is counted first. A failed source returns -1 so that a short
    // count is not taken for the length.
    int64_t frames = frame->nb_samples;
    av_frame_unref (frame);
    hasFrame = false;

    for (int received; (received = receiveFrame()) == 0; av_frame_unref (frame))
        frames += frame->nb_samples;

    return source.hasFailed() ? -1 : frames;
}

int AudioDecoder::setUpConversion()
{
    const auto& layout = frame->ch_layout;
    // The first frame fixes the rate and channel count for the whole stream; decodeTo() rejects
    // any frame that changes them.
    inputChannels = layout.nb_channels;
    sampleRate = frame->sample_rate;
    isFloat = isFloatFormat ((AVSampleFormat) frame->format);

    if (inputChannels < 1 || frame->sample_rate <= 0)
    {
        problem = "the sound has no channels or rate";
        return ExitStatus::unreadable;
    }

    // Known surround is mixed down; anything else keeps its channels through the
    // conversion and its first two on the way out.
    const auto mixesDown = isKnownSurround (layout);
    outputChannels = std::min (inputChannels, 2);
    // For example, native 5.1 converts to 2 channels and outputs 2; four channels of unspecified
    // order stay 4 through conversion and output their first 2; mono stays 1 and 1.
    convertedChannels = mixesDown ? 2 : inputChannels;

    AVChannelLayout in {}, out {};

    if (mixesDown)
        av_channel_layout_copy (&in, &layout);
    else
        av_channel_layout_default (&in, inputChannels);

    av_channel_layout_default (&out, convertedChannels);

    // Both float and double become 32-bit float; every integer format becomes 32-bit signed.
    const auto outputFormat = isFloat ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S32;
    const auto made = swr_alloc_set_opts2 (&converter, &out, outputFormat, frame->sample_rate,
                                           &in, (AVSampleFormat) frame->format, frame->sample_rate, 0, nullptr)
                       >= 0
                   && swr_init (converter) >= 0;

    av_channel_layout_uninit (&in);
    av_channel_layout_uninit (&out);

    if (! made)
    {
        problem = "the sound's layout cannot be converted";
        return ExitStatus::unreadable;
    }

    // The frame received in open() stays held, so the first decodeTo() call starts with it.
    hasFrame = true;
    return 0;
}

StreamHeader AudioDecoder::getHeader() const
{
    StreamHeader header;
    header.sampleRate = (uint32_t) sampleRate;
    header.channels = (uint32_t) outputChannels;
    header.sampleFormat = isFloat ? StreamHeader::float32 : StreamHeader::int32;

    // For example, 24-bit FLAC decoded into 32-bit frames reports 24; a source with no raw bit
    // count takes the frame format's width, such as 16.
    const auto rawBits = context->bits_per_raw_sample > 0 ? context->bits_per_raw_sample
                                                          : source.getStream()->codecpar->bits_per_raw_sample;
    const auto formatBits = av_get_bytes_per_sample ((AVSampleFormat) frame->format) * 8;
    header.depth = (uint32_t) (isFloat ? 32 : rawBits > 0 ? std::min (rawBits, formatBits)
                                                          : formatBits);
    return header;
}

int AudioDecoder::decodeTo (PcmOutput& output, int64_t frames)
{
    // A negative count means decode to the end, bounded by StreamHeader::maxFrames.
    const auto toTheEnd = frames < 0;

    if (toTheEnd)
        frames = StreamHeader::maxFrames;

    while (frames > 0)
    {
        if (! hasFrame)
        {
            // The end of a sound decoded to its end is its length, unless the
            // file could not be read that far.
            if (const auto received = receiveFrame(); received != 0)
                return received == endOfSound && toTheEnd && ! source.hasFailed() ? (output.flush() ? 0 : ExitStatus::damaged)
                     : received == endOfSound                                     ? failEarlyEnd()
                                                                                  : received;

            if (frame->sample_rate != sampleRate || frame->ch_layout.nb_channels != inputChannels)
            {
                problem = "the sound changes its rate or channels";
                return ExitStatus::damaged;
            }
        }

        hasFrame = false;
        const auto wanted = std::min (frames, (int64_t) frame->nb_samples);

        if (! writeFrame (output, wanted))
            return ExitStatus::damaged;

        frames -= wanted;
        framesWritten += wanted;
        av_frame_unref (frame);
    }

    if (toTheEnd)
    {
        problem = "the sound is longer than a day";
        return ExitStatus::damaged;
    }

    return output.flush() ? 0 : ExitStatus::damaged;
}

bool AudioDecoder::writeFrame (PcmOutput& output, int64_t framesWanted)
{
    // The converter outputs only S32 or FLT, both 4 bytes, interleaved.
    constexpr size_t sampleBytes = 4;
    const auto frameBytes = (size_t) convertedChannels * sampleBytes;
    const auto keepsEveryChannel = convertedChannels == outputChannels;
    // The frame's input goes in on the first pass only. Later passes pass null input to drain what
    // the converter buffered.
    auto** input = const_cast<const uint8_t**> (frame->extended_data);
    auto inputFrames = frame->nb_samples;

    // Converted straight into the output's buffer, a piece at a time: the
    // converter holds what does not fit until the next call.
    for (auto left = std::min (framesWanted, (int64_t) frame->nb_samples); left > 0;)
    {
        // Each piece is capped so its bytes fit within what the output can hand out at once.
        const auto wanted = (int) std::min (left, (int64_t) (PcmOutput::maxRoomBytes / frameBytes));

        if (! keepsEveryChannel)
            converted.resize ((size_t) wanted * frameBytes);

        // When every converted channel is kept, conversion writes directly into the output;
        // otherwise it writes into the converted scratch buffer.
        auto* destination = keepsEveryChannel ? output.makeRoom ((size_t) wanted * frameBytes) : converted.data();

        if (destination == nullptr)
            return false;

        const auto done = swr_convert (converter, &destination, wanted, input, inputFrames);
        input = nullptr;
        inputFrames = 0;

        // A pass that converts nothing would leave left unchanged and loop forever, so it is
        // treated as failure.
        if (done <= 0)
        {
            problem = "the sound cannot be converted";
            return false;
        }

        if (keepsEveryChannel)
            output.commit ((size_t) done * frameBytes);
        else if (! writeFirstTwoChannels (output, done))
            return false;

        left -= done;
    }

    return true;
}

bool AudioDecoder::writeFirstTwoChannels (PcmOutput& output, int frames)
{
    constexpr size_t sampleBytes = 4;

    // Each converted frame holds convertedChannels interleaved samples; only its first 8 bytes are
    // written. For example, four channels give a 16-byte stride with bytes 0 to 7 copied.
    for (size_t i = 0; i < (size_t) frames; ++i)
        if (! output.write (converted.data() + i * (size_t) convertedChannels * sampleBytes, 2 * sampleBytes))
            return false;

    return true;
}
