#include "PacketWalk.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/intreadwrite.h>
}

namespace
{
    constexpr int opusRate = 48000;

    /** A packet's frames at the rate its codec counts in, or -1 when it does not say. */
    class PacketLengths
    {
    public:
        PacketLengths (const AVCodecParameters& codec, int decodedRate)
            : parameters (codec),
              id (codec.codec_id),
              rate (decodedRate)
        {
            if (usesParser())
            {
                context = avcodec_alloc_context3 (nullptr);
                parser = av_parser_init (id);

                if (context == nullptr || parser == nullptr || avcodec_parameters_to_context (context, &parameters) < 0)
                    failed = true;
                else
                    parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
            }
        }

        ~PacketLengths()
        {
            av_parser_close (parser);
            avcodec_free_context (&context);
        }

        bool isExact() const
        {
            return ! failed && (usesParser() || id == AV_CODEC_ID_AC3 || id == AV_CODEC_ID_AAC)
                && (id != AV_CODEC_ID_OPUS || rate == opusRate);
        }

        int64_t measure (const AVPacket& packet)
        {
            // A demuxer that parses its stream may find another codec in it
            // (E-AC-3 frames in an AC-3 stream): then the walk cannot count it.
            if (parameters.codec_id != id)
                return -1;

            const auto frames = id == AV_CODEC_ID_AC3 ? av_get_audio_frame_duration2 (const_cast<AVCodecParameters*> (&parameters), packet.size)
                              : id == AV_CODEC_ID_AAC ? measureAdts (packet)
                                                      : measureParsed (packet);
            return frames > 0 ? frames : -1;
        }

    private:
        bool usesParser() const
        {
            return id == AV_CODEC_ID_FLAC || id == AV_CODEC_ID_VORBIS || id == AV_CODEC_ID_OPUS;
        }

        int64_t measureParsed (const AVPacket& packet)
        {
            uint8_t* frame = nullptr;
            int frameBytes = 0;
            av_parser_parse2 (parser, context, &frame, &frameBytes, packet.data, packet.size, packet.pts, packet.dts, packet.pos);
            return parser->duration;
        }

        /** Each raw block of an ADTS frame decodes to 1024 frames at the header's
            rate. HE-AAC decodes to twice that rate, and is counted by decoding:
            no encoder here makes it to check the count against.
        */
        int64_t measureAdts (const AVPacket& packet) const
        {
            static constexpr int rates[] = { 96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350 };

            if (packet.size < 7 || (AV_RB16 (packet.data) & 0xfff6) != 0xfff0)
                return -1;

            const auto rateIndex = (packet.data[2] >> 2) & 0xf;
            const auto blocks = (packet.data[6] & 3) + 1;

            if (rateIndex >= (int) std::size (rates) || rate != rates[rateIndex])
                return -1;

            return (int64_t) blocks * 1024;
        }

        const AVCodecParameters& parameters;
        const AVCodecID id;
        const int rate;
        AVCodecContext* context = nullptr;
        AVCodecParserContext* parser = nullptr;
        bool failed = false;
    };

    /** The frames the demuxer marks for the decoder to drop, at the decoded rate. */
    int64_t findSkipped (const AVPacket& packet, int trackRate, int decodedRate)
    {
        size_t bytes = 0;
        const auto* skip = av_packet_get_side_data (&packet, AV_PKT_DATA_SKIP_SAMPLES, &bytes);

        if (skip == nullptr || bytes < 8)
            return 0;

        return av_rescale ((int64_t) AV_RL32 (skip) + AV_RL32 (skip + 4), decodedRate, trackRate);
    }
}

int64_t PacketWalk::countFrames (DemuxedSource& source, int decodedRate)
{
    const auto& parameters = *source.getStream()->codecpar;
    const auto id = parameters.codec_id;

    // AAC is walked only in ADTS, where each packet carries its header.
    if (id == AV_CODEC_ID_AAC && source.getContainerName() != "aac")
        return -1;

    // Delays and trims are in the track's rate, which a raw stream learns only
    // from its frames, as the decoder does.
    const auto trackRate = parameters.sample_rate > 0 ? parameters.sample_rate : decodedRate;

    PacketLengths lengths (parameters, decodedRate);

    if (! lengths.isExact())
        return -1;

    // Opus's decoder drops the encoder's delay the track names; Vorbis's decoder
    // gives nothing for the first packet, which only primes the next.
    int64_t frames = id == AV_CODEC_ID_OPUS ? -av_rescale (parameters.initial_padding, decodedRate, trackRate) : 0;
    auto* packet = av_packet_alloc();
    auto isFirst = true;

    while (packet != nullptr && source.readPacket (packet))
    {
        const auto length = lengths.measure (*packet);
        const auto skipped = findSkipped (*packet, trackRate, decodedRate);
        av_packet_unref (packet);

        if (length < 0)
        {
            frames = -1;
            break;
        }

        frames += (isFirst && id == AV_CODEC_ID_VORBIS ? 0 : length) - skipped;
        isFirst = false;
    }

    av_packet_free (&packet);
    return source.hasFailed() || frames < 0 ? -1 : frames;
}
