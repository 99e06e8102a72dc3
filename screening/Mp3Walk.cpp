#include "screening/ContainerWalk.h"

namespace ContainerWalk
{
    namespace Mp3
    {
        struct Frame
        {
            bool valid = false;
            int version = 0, layer = 0, rateIndex = 0, length = 0, samples = 0;
            bool mono = false;

            bool matches (const Frame& other) const
            {
                return valid && other.valid && version == other.version && layer == other.layer
                    && rateIndex == other.rateIndex && mono == other.mono;
            }
        };

        Frame parseHeader (uint32 header)
        {
            static constexpr int bitRates[2][3][15] =
            {
                { { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
                  { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
                  { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 } },
                { { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
                  { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
                  { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 } }
            };
            static constexpr int rates[4][3] = { { 11025, 12000, 8000 }, {}, { 22050, 24000, 16000 }, { 44100, 48000, 32000 } };

            Frame frame;
            frame.version = (int) (header >> 19) & 3; // 0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1
            frame.layer = 4 - ((int) (header >> 17) & 3);
            frame.rateIndex = (int) (header >> 10) & 3;
            frame.mono = ((header >> 6) & 3) == 3;
            const auto bitRateIndex = (int) (header >> 12) & 15;
            const auto padding = (int) (header >> 9) & 1;

            // Free format (bit rate 0) is not decoded by JUCE; emphasis 2 is reserved.
            if ((header & 0xffe00000) != 0xffe00000 || frame.version == 1 || frame.layer == 4
                || bitRateIndex == 0 || bitRateIndex == 15 || frame.rateIndex == 3 || (header & 3) == 2)
                return frame;

            const auto isMpeg1 = frame.version == 3;
            const auto bitRate = bitRates[isMpeg1 ? 0 : 1][frame.layer - 1][bitRateIndex] * 1000;
            const auto rate = rates[frame.version][frame.rateIndex];

            if (frame.layer == 1)
            {
                frame.length = (12 * bitRate / rate + padding) * 4;
                frame.samples = 384;
            }
            else
            {
                const auto isHalfFrame = frame.layer == 3 && ! isMpeg1;
                frame.length = (isHalfFrame ? 72 : 144) * bitRate / rate + padding;
                frame.samples = isHalfFrame ? 576 : 1152;
            }

            frame.valid = true;
            return frame;
        }

        // The file's size is passed in: a file stream asks the system for it at every call.
        Frame readFrame (juce::InputStream& in, int64 pos, int64 size)
        {
            in.setPosition (pos);
            return pos + 4 <= size ? parseHeader ((uint32) in.readIntBigEndian()) : Frame();
        }

        /** True if a frame at pos starts a run of consistent frames long enough
            that it is not a chance match in other data.
        */
        bool startsRun (juce::InputStream& in, int64 pos, int64 size)
        {
            constexpr int framesInRun = 4;
            const auto first = readFrame (in, pos, size);

            for (int i = 0; i < framesInRun; ++i)
            {
                const auto frame = readFrame (in, pos, size);

                if (! frame.matches (first) || pos + frame.length > size)
                    return false;

                pos += frame.length;
            }

            return true;
        }

        /** A Layer III frame that holds a Xing, Info or VBRI header rather than sound. */
        struct TagFrame
        {
            bool isTag = false;
            int64 frameCount = -1; // the frames after it, as a Xing or Info header gives them
        };

        TagFrame readTagFrame (juce::InputStream& in, int64 pos, const Frame& frame)
        {
            if (frame.layer != 3)
                return {};

            const auto sideInfo = frame.version == 3 ? (frame.mono ? 17 : 32) : (frame.mono ? 9 : 17);
            in.setPosition (pos + 4 + sideInfo);
            const auto id = readId (in);

            if (id == fourCC ("Xing") || id == fourCC ("Info"))
            {
                const auto hasFrameCount = (in.readIntBigEndian() & 1) != 0;
                return { true, hasFrameCount ? (int64) (uint32) in.readIntBigEndian() : -1 };
            }

            in.setPosition (pos + 4 + 32);
            return { readId (in) == fourCC ("VBRI") };
        }

        Container screen (juce::InputStream& in)
        {
            constexpr int64 searchBytes = 64 * 1024;
            const auto size = in.getTotalLength();
            auto first = skipId3v2Tags (in, 0);

            for (const auto searchEnd = first + searchBytes; ! startsRun (in, first, size); ++first)
                if (first >= searchEnd || first >= size)
                    return {};

            const auto reference = readFrame (in, first, size);
            const auto tag = readTagFrame (in, first, reference);
            const auto start = tag.isTag ? first + reference.length : first;
            int64 frames = 0, pos = start;

            for (auto frame = readFrame (in, pos, size); frame.matches (reference) && pos + frame.length <= size; frame = readFrame (in, pos, size))
            {
                pos += frame.length;
                ++frames;
            }

            if (frames == 0)
                return {};

            // An Info frame that counts the frames which follow it is shown to the
            // decoder, which leaves out the encoder delay and padding it records
            // (12 bits each) and its own delay of 529 frames, and knows the exact
            // length. One that disagrees (a file cut short, a lying header) is not
            // believed: the frames are decoded whole, and counted here.
            if (tag.frameCount == frames)
                return accept (first, pos, frames * reference.samples, 2 * 4095 + 529);

            auto container = accept (start, pos, frames * reference.samples);
            container.isCounted = true;
            return container;
        }
    }
}
