#pragma once

#include "DemuxedSource.h"
#include "PcmOutput.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libswresample/swresample.h>
}

#include <vector>

/** Decodes the source's audio stream into at most two interleaved channels:
    32-bit integers from an integer decoder (24-bit lossless stays exact),
    32-bit floats from a float one. A known surround layout is mixed down to
    stereo by libswresample with the standard coefficients; more channels
    without a known layout keep their first two.
*/
class AudioDecoder
{
public:
    explicit AudioDecoder (DemuxedSource& sourceToDecode);
    ~AudioDecoder();

    /** Opens the decoder and decodes the first frame, which settles the rate
        and channels (HE-AAC's doubled rate, say); 0 or an exit status.
    */
    int open();

    /** The header of what is decoded, with frames still to be set. */
    StreamHeader getHeader() const;

    std::string getCodecName() const { return codec->name; }

    /** Writes the decoded samples until frames have been written, or, for
        frames of -1, until the sound ends; 0 when they all were, else an exit
        status. A sound decoded to its end has getFramesWritten() frames.
    */
    int decodeTo (PcmOutput& output, int64_t frames);

    int64_t getFramesWritten() const { return framesWritten; }

    /** Decodes the rest of the sound, the first frame included, and counts its
        frames; -1 when the file cannot be read to its end.
    */
    int64_t countFrames();

    std::string problem;

private:
    /** The next decoded frame: 0, endOfSound, or an exit status. */
    int receiveFrame();
    int failEarlyEnd();

    static constexpr int endOfSound = -1;

    int setUpConversion();
    bool writeFrame (PcmOutput& output, int64_t framesWanted);

    /** The first two of channels in no known layout, from converted. */
    bool writeFirstTwoChannels (PcmOutput& output, int frames);

    DemuxedSource& source;
    const AVCodec* codec = nullptr;
    AVCodecContext* context = nullptr;
    SwrContext* converter = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    bool hasFrame = false;
    int64_t framesWritten = 0;
    bool isFloat = false;
    int sampleRate = 0;
    int inputChannels = 0;
    int outputChannels = 0;
    int convertedChannels = 0;
    std::vector<uint8_t> converted;
};
