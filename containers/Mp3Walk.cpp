#include "containers/ContainerWalk.h"
#include "tags/Id3Tag.h"

namespace ContainerWalk
{
    namespace Mp3
    {
        struct Frame
        {
            bool valid = false;
            int version = 0, layer = 0, rateIndex = 0, length = 0, samples = 0;
            bool mono = false, isFreeFormat = false;

            bool matches (const Frame& other) const
            {
                return valid && other.valid && version == other.version && layer == other.layer
                    && rateIndex == other.rateIndex && mono == other.mono && isFreeFormat == other.isFreeFormat;
            }
        };

        /** A frame header; freeLength is a free-format stream's frame length without
            padding (its headers do not give it), or 0 when not known.
        */
        Frame parseHeader (uint32 header, int freeLength)
        {
            static constexpr int bitRates[2][3][15] = {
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
            frame.isFreeFormat = bitRateIndex == 0;

            // Emphasis 2 is reserved.
            if ((header & 0xffe00000) != 0xffe00000 || frame.version == 1 || frame.layer == 4
                || (frame.isFreeFormat && freeLength <= 0) || bitRateIndex == 15 || frame.rateIndex == 3 || (header & 3) == 2)
                return frame;

            const auto isMpeg1 = frame.version == 3;
            const auto bitRate = bitRates[isMpeg1 ? 0 : 1][frame.layer - 1][bitRateIndex] * 1000;
            const auto rate = rates[frame.version][frame.rateIndex];

            if (frame.layer == 1)
            {
                frame.length = frame.isFreeFormat ? freeLength + padding * 4 : (12 * bitRate / rate + padding) * 4;
                frame.samples = 384;
            }
            else
            {
                const auto isHalfFrame = frame.layer == 3 && ! isMpeg1;
                frame.length = frame.isFreeFormat ? freeLength + padding : (isHalfFrame ? 72 : 144) * bitRate / rate + padding;
                frame.samples = isHalfFrame ? 576 : 1152;
            }

            frame.valid = true;
            return frame;
        }

        /** The frames of one file. */
        struct Frames
        {
            explicit Frames (juce::InputStream& stream) : in (stream) {}

            Frame read (int64 pos)
            {
                in.setPosition (pos);
                return pos + 4 <= size ? parseHeader ((uint32) in.readIntBigEndian(), freeLength) : Frame();
            }

            /** True if a frame at pos starts a run of consistent frames long enough
                that it is not a chance match in other data.
            */
            bool startsRun (int64 pos)
            {
                constexpr int framesInRun = 4;
                freeLength = findFreeLength (pos);
                const auto first = read (pos);

                for (int i = 0; i < framesInRun; ++i)
                {
                    const auto frame = read (pos);

                    if (! frame.matches (first) || pos + frame.length > size)
                        return false;

                    pos += frame.length;
                }

                return true;
            }

            /** A free-format stream's frame length, without padding, from where the
                next header like the one at pos begins; 0 if there is none near.
            */
            int findFreeLength (int64 pos)
            {
                // From the shortest frame that holds side information to the longest
                // lame makes (640 kbit/s at 32 kHz).
                constexpr int shortest = 48, longest = 2881;
                constexpr uint32 sameFields = 0xfffefcc0; // all but protection, padding, private, mode extension, flags

                if (pos + 4 > size)
                    return 0;

                in.setPosition (pos);
                const auto header = (uint32) in.readIntBigEndian();
                const auto frame = parseHeader (header, 1); // so its length is 1 plus its padding

                if (! frame.valid || ! frame.isFreeFormat)
                    return 0;

                uint8 bytes[longest + 4] = {};
                const auto bytesRead = in.read (bytes + 4, longest);

                for (int length = shortest; length <= bytesRead; ++length)
                    if (((juce::ByteOrder::bigEndianInt (bytes + length) ^ header) & sameFields) == 0)
                        return length - (frame.length - 1);

                return 0;
            }

            juce::InputStream& in;
            const int64 size = in.getTotalLength(); // asked once: a file stream asks the system each time
            int freeLength = 0;
        };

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

        /** The leading ID3v2 tag, else an ID3v1 tag in the last bytes. */
        TagSet readTags (juce::InputStream& in, int64 size)
        {
            TagSet tags;
            juce::uint8 v1[Id3Tag::v1Bytes] = {};

            if (! readId3v2Tag (in, 0, size, tags) && size >= (int64) sizeof (v1) && in.setPosition (size - (int64) sizeof (v1))
                && in.read (v1, (int) sizeof (v1)) == (int) sizeof (v1))
                Id3Tag::readV1 (v1, tags);

            return tags;
        }

        Container screen (juce::InputStream& in)
        {
            constexpr int64 searchBytes = 64 * 1024;
            Frames stream (in);
            auto first = skipId3v2Tags (in, 0);

            // A tag that claims more than the file holds is not believed: the
            // frames are looked for from the end of its header on.
            if (first >= stream.size)
                first = (int64) Id3Tag::headerBytes;

            for (const auto searchEnd = first + searchBytes; ! stream.startsRun (first); ++first)
                if (first >= searchEnd || first >= stream.size)
                    return {};

            const auto reference = stream.read (first);
            const auto tag = readTagFrame (in, first, reference);
            const auto start = tag.isTag ? first + reference.length : first;
            int64 frames = 0, pos = start;

            for (auto frame = stream.read (pos); frame.matches (reference) && pos + frame.length <= stream.size; frame = stream.read (pos))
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
            auto container = tag.frameCount == frames ? accept (first, pos, frames * reference.samples, 2 * 4095 + 529)
                                                      : accept (start, pos, frames * reference.samples);
            container.isCounted = tag.frameCount != frames;
            container.tags = readTags (in, stream.size);
            return container;
        }
    }
}
