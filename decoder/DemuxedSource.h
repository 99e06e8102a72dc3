#pragma once

#include <string>

extern "C"
{
#include <libavformat/avformat.h>
}

/** The source on a file descriptor, demuxed by FFmpeg within our allow-lists:
    only the audio and video containers named in DemuxedSource.cpp, only audio
    decoders, no file or network opened beside the descriptor, and every stream
    but the first audio one discarded before anything is decoded.
*/
class DemuxedSource
{
public:
    explicit DemuxedSource (int descriptorToRead);
    ~DemuxedSource();

    /** Opens the container from the start of the file; 0, or the helper's exit
        status (see ExitStatus) with problem saying why.
    */
    int open();

    /** The next packet of the audio stream; false at the end or on an error. */
    bool readPacket (AVPacket* packet);

    /** True when reading stopped on an error rather than the end of the file. */
    bool hasFailed() const { return readError != 0 && readError != AVERROR_EOF; }

    AVStream* getStream() const { return stream; }

    /** The open container: its metadata and every stream's, attached pictures included. */
    const AVFormatContext& getContext() const { return *context; }
    std::string getContainerName() const;

    /** A duration the container records exactly, in frames at rate; -1 when none.
        Known once the first packet has been read (the decoder opens on it): an
        MP4's length depends on the priming FFmpeg trims from that packet.
    */
    int64_t getRecordedFrames (int rate) const;

    /** The codecs the helper decodes, as FFmpeg names its decoders. */
    static const char* const audioDecoders;

    std::string problem;

    /** Where each source reads the shared descriptor: by position, so that
        two sources of one file never disturb each other.
    */
    struct Position
    {
        int descriptor;
        int64_t offset;
    };

private:
    /** The sound's length an iTunSMPB tag records, or -1 when there is none or
        FFmpeg's reading does not bear it out.
    */
    int64_t getTaggedFrames (int64_t framesAfterPriming) const;

    /** An MP4's frames from where FFmpeg starts its sound to the end of its timeline. */
    int64_t getTimelineFrames (int rate) const;

    void noteTrimmedPriming (const AVPacket& firstPacket);

    /** Takes away what the demuxer marks for the decoder to drop from the end. */
    static void keepEndOfSound (AVPacket& packet);

    void close();
    int findAudioStream();

    Position file;
    AVFormatContext* context = nullptr;
    AVStream* stream = nullptr;
    int readError = 0;
    bool hasReadPacket = false;
    bool keepsEnd = false;

    // What FFmpeg drops from the start of the sound, and whether the timeline
    // still counts it: an edit list starts the timestamps below zero so that the
    // sound starts at zero; an iTunSMPB tag's priming is skipped at zero.
    int64_t trimmedPriming = 0;
    bool timelineCountsPriming = false;
};
