#include "DemuxedSource.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

extern "C"
{
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
}

#include "protocol/ExitStatus.h"
#include "posix/RetryOnInterrupt.h"

const char* const DemuxedSource::audioDecoders =
    "aac,aac_latm,alac,opus,libopus,vorbis,flac,wmav1,wmav2,wmapro,wmalossless,wavpack,ac3,eac3,amrnb,amrwb,"
    "mp3float,mp2float,"
    "pcm_s8,pcm_u8,pcm_s16le,pcm_s16be,pcm_s24le,pcm_s24be,pcm_s32le,pcm_s32be,"
    "pcm_f32le,pcm_f32be,pcm_f64le,pcm_f64be,pcm_alaw,pcm_mulaw";

namespace
{
    // FFmpeg's demuxers by their names: MP4/MOV/3GP, Matroska/WebM, Ogg, ASF (WMA),
    // WavPack, CAF, AC-3, AMR and ADTS AAC.
    constexpr const char* containers = "mov,matroska,ogg,asf,wv,caf,ac3,amr,aac";

    constexpr int ioBufferBytes = 64 * 1024;
    constexpr int64_t probeBytes = 2 * 1024 * 1024;

    int readFromDescriptor (void* opaque, uint8_t* buffer, int size)
    {
        auto& file = *static_cast<DemuxedSource::Position*> (opaque);
        const auto done = Posix::retryOnInterrupt ([&] { return ::pread (file.descriptor, buffer, (size_t) size, file.offset); });

        if (done > 0)
            file.offset += done;

        return done > 0 ? (int) done : done == 0 ? AVERROR_EOF
                                                 : AVERROR (errno);
    }

    int64_t seekDescriptor (void* opaque, int64_t offset, int whence)
    {
        auto& file = *static_cast<DemuxedSource::Position*> (opaque);
        struct stat info;

        if (::fstat (file.descriptor, &info) != 0)
            return AVERROR (errno);

        whence &= ~AVSEEK_FORCE;

        if (whence == AVSEEK_SIZE)
            return (int64_t) info.st_size;

        const auto base = whence == SEEK_CUR ? file.offset : whence == SEEK_END ? (int64_t) info.st_size
                                                                                : 0;

        if (whence < SEEK_SET || whence > SEEK_END || base + offset < 0)
            return AVERROR (EINVAL);

        return file.offset = base + offset;
    }

    // A container that names another file (a reference movie, an HLS list) gets nothing.
    int refuseNestedOpen (AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
    {
        return AVERROR (EPERM);
    }
}

DemuxedSource::DemuxedSource (int descriptorToRead)
    : file { descriptorToRead, 0 }
{
}

DemuxedSource::~DemuxedSource()
{
    close();
}

void DemuxedSource::close()
{
    if (context == nullptr)
        return;

    auto* io = context->pb;
    avformat_close_input (&context);

    if (io != nullptr)
        av_freep (&io->buffer);

    avio_context_free (&io);
    stream = nullptr;
}

int DemuxedSource::open()
{
    close();
    readError = 0;
    hasReadPacket = false;
    trimmedPriming = 0;
    timelineCountsPriming = false;

    file.offset = 0;
    auto* buffer = static_cast<unsigned char*> (av_malloc (ioBufferBytes));
    auto* io = avio_alloc_context (buffer, ioBufferBytes, 0, &file, readFromDescriptor, nullptr, seekDescriptor);
    context = avformat_alloc_context();

    if (io == nullptr || context == nullptr)
    {
        problem = "out of memory";
        return ExitStatus::unreadable;
    }

    context->pb = io;
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->io_open = refuseNestedOpen;
    context->probesize = probeBytes;
    context->format_probesize = (int) probeBytes;
    context->max_analyze_duration = 5 * AV_TIME_BASE;

    AVDictionary* options = nullptr;
    av_dict_set (&options, "format_whitelist", containers, 0);
    av_dict_set (&options, "codec_whitelist", audioDecoders, 0);
    av_dict_set (&options, "protocol_whitelist", "", 0);
    av_dict_set (&options, "enable_drefs", "0", 0);
    av_dict_set (&options, "use_absolute_path", "0", 0);

    const auto opened = avformat_open_input (&context, nullptr, nullptr, &options);
    av_dict_free (&options);

    if (opened < 0)
    {
        // avformat_open_input frees the context, not our I/O.
        av_freep (&io->buffer);
        avio_context_free (&io);
        problem = "not a container this helper reads";
        return ExitStatus::unreadable;
    }

    return findAudioStream();
}

int DemuxedSource::findAudioStream()
{
    for (unsigned int i = 0; i < context->nb_streams; ++i)
    {
        auto* candidate = context->streams[i];
        const auto isFirstAudio = stream == nullptr && candidate->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
        candidate->discard = isFirstAudio ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

        if (isFirstAudio)
            stream = candidate;
    }

    if (stream == nullptr)
    {
        problem = "no sound in this file";
        return ExitStatus::noSound;
    }

    // FFmpeg trims the end of an Ogg Vorbis stream by its own reckoning of the
    // last page's packets, which can take off a short block too many (mono at
    // 48 kHz from oggenc -q 0 loses 128 frames). The last granule position gives
    // the sound's length exactly, and the decoding stops there.
    keepsEnd = getContainerName() == "ogg" && stream->codecpar->codec_id == AV_CODEC_ID_VORBIS;

    // No avformat_find_stream_info: it would open a decoder for every stream;
    // the audio decoder's first frame settles what the header lacks.
    return 0;
}

void DemuxedSource::keepEndOfSound (AVPacket& packet)
{
    size_t size = 0;

    if (auto* skip = av_packet_get_side_data (&packet, AV_PKT_DATA_SKIP_SAMPLES, &size); skip != nullptr && size >= 8)
        AV_WL32 (skip + 4, 0);
}

bool DemuxedSource::readPacket (AVPacket* packet)
{
    while (readError == 0)
    {
        readError = av_read_frame (context, packet);

        if (readError < 0)
            return false;

        if (packet->stream_index == stream->index)
        {
            if (! hasReadPacket)
                noteTrimmedPriming (*packet);

            if (keepsEnd)
                keepEndOfSound (*packet);

            return true;
        }

        av_packet_unref (packet);
    }

    return false;
}

std::string DemuxedSource::getContainerName() const
{
    const std::string names = context->iformat->name;
    return names.substr (0, names.find (','));
}

int64_t DemuxedSource::getRecordedFrames (int rate) const
{
    // MP4's timeline (ended by an edit list, or by an iTunSMPB tag where FFmpeg
    // keeps the padding), the frame count of a WavPack header and the last
    // granule position of an Ogg stream (which counts Opus's pre-skip) are exact.
    const auto name = getContainerName();
    const auto isExact = name == "mov" || name == "wv" || name == "ogg";

    if (! isExact || stream->duration <= 0 || stream->time_base.num <= 0)
        return -1;

    if (name == "mov")
    {
        const auto timeline = getTimelineFrames (rate);
        const auto tagged = getTaggedFrames (timeline);
        return tagged > 0 ? tagged : timeline;
    }

    const auto priming = name == "ogg" ? stream->codecpar->initial_padding : 0;
    return av_rescale_q (stream->duration, stream->time_base, AVRational { 1, rate }) - priming;
}

int64_t DemuxedSource::getTimelineFrames (int rate) const
{
    const auto frames = av_rescale_q (stream->duration, stream->time_base, AVRational { 1, rate });
    const auto afterPriming = frames - (timelineCountsPriming ? trimmedPriming : 0);
    return afterPriming >= 0 ? afterPriming : -1;
}

int64_t DemuxedSource::getTaggedFrames (int64_t framesAfterPriming) const
{
    // iTunes's gapless tag: " 00000000 PRIMING PADDING SAMPLES ...", in hex. FFmpeg
    // trims its priming only from iTunes's own freeform atom (not from an mdta key
    // of the same name) and only below 16384, and never the padding. So the
    // count is taken only where FFmpeg trimmed that very priming, and only while
    // the stream holds it: a count beyond would fail every read at its end.
    const auto* tag = av_dict_get (context->metadata, "iTunSMPB", nullptr, 0);
    unsigned int priming = 0, padding = 0;
    unsigned long long samples = 0;

    if (tag == nullptr || std::sscanf (tag->value, " %*x %x %x %llx", &priming, &padding, &samples) != 3)
        return -1;

    const auto isBorneOut = (int64_t) priming == trimmedPriming && samples > 0
                         && framesAfterPriming >= 0 && samples <= (unsigned long long) framesAfterPriming;
    return isBorneOut ? (int64_t) samples : -1;
}

void DemuxedSource::noteTrimmedPriming (const AVPacket& firstPacket)
{
    size_t size = 0;
    const auto* skip = av_packet_get_side_data (&firstPacket, AV_PKT_DATA_SKIP_SAMPLES, &size);
    trimmedPriming = skip != nullptr && size >= 4 ? (int64_t) AV_RL32 (skip) : 0;
    timelineCountsPriming = firstPacket.pts != AV_NOPTS_VALUE && firstPacket.pts >= 0;
    hasReadPacket = true;
}
