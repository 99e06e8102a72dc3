/*
 * Screens a FLAC file. After any leading ID3v2 tags, it checks the fLaC mark, walks the metadata
 * blocks to read STREAMINFO and requires a valid first frame numbered from sample 0. It then scans
 * up to the last megabyte for frame headers that pass CRC-8 and agree with STREAMINFO. From these
 * it finds how many samples a decoder can give, using the CRC-16 in the file's last two bytes to
 * tell whether the final frame is whole. That count, not the header's alone, bounds the Container
 * it accepts.
 */
#include "containers/ContainerWalk.h"

#include <array>
#include <cstring>

namespace ContainerWalk
{
    namespace Flac
    {
        // The STREAMINFO fields the walk uses; totalSamples 0 means the count is unknown.
        struct StreamInfo
        {
            int minBlockSize = 0, maxBlockSize = 0, channels = 0, bits = 0;
            uint32 rate = 0;
            int64 totalSamples = 0;
        };

        struct Frame
        {
            // firstSample is the index of the frame's first sample, derived by parseFrame from the
            // frame or sample number.
            int64 position = 0, firstSample = 0, number = 0;
            int blockSize = 0;
        };

        // CRC-8 with polynomial 0x07 and initial value 0, as frame headers carry it.
        uint8 crc8 (const uint8* data, size_t size)
        {
            uint8 crc = 0;

            for (size_t i = 0; i < size; ++i)
            {
                crc ^= data[i];

                for (int bit = 0; bit < 8; ++bit)
                    crc = (uint8) ((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
            }

            return crc;
        }

        StreamInfo readStreamInfo (juce::InputStream& in)
        {
            uint8 b[34] = {};
            // The read's result is not checked: screen has already made sure the 34-byte block
            // lies within the file.
            in.read (b, sizeof (b));

            StreamInfo info;
            info.minBlockSize = (b[0] << 8) | b[1];
            info.maxBlockSize = (b[2] << 8) | b[3];
            // The rate spans 20 bits, from byte 10 into the top half of byte 12; channels and
            // depth are stored minus one, so 3 bits give 1 to 8 and 5 bits give 1 to 32.
            info.rate = ((uint32) b[10] << 12) | ((uint32) b[11] << 4) | ((uint32) b[12] >> 4);
            info.channels = ((b[12] >> 1) & 7) + 1;
            info.bits = (((b[12] & 1) << 4) | (b[13] >> 4)) + 1;
            info.totalSamples = ((int64) (b[13] & 15) << 32) | ((int64) b[14] << 24) | ((int64) b[15] << 16) | ((int64) b[16] << 8) | b[17];
            return info;
        }

        /** Parses a frame header at data; false unless it is whole, its CRC-8
            holds and its channels, bits and rate agree with the stream's.
        */
        bool parseFrame (const uint8* data, size_t available, const StreamInfo& info, Frame& frame)
        {
            // Needs 16 bytes, the longest possible header with its CRC; checks the sync bits,
            // leaving the blocking-strategy bit free, and the reserved bit in byte 3.
            if (available < 16 || data[0] != 0xff || (data[1] & 0xfe) != 0xf8 || (data[3] & 1) != 0)
                return false;

            const auto blockCode = data[2] >> 4, rateCode = data[2] & 15, channelCode = data[3] >> 4, bitsCode = (data[3] >> 1) & 7;

            // These block, rate, channel and depth codes are reserved or invalid.
            if (blockCode == 0 || rateCode == 15 || channelCode > 10 || bitsCode == 3)
                return false;

            // The frame or sample number, UTF-8 coded in up to 7 bytes.
            int extra = 0;

            // Counts the leading 1 bits of the first number byte: none means one byte, otherwise
            // that many bytes in all; one leading bit marks a continuation byte, and seven bytes
            // fit only a sample number in a variable-block stream.
            while (extra < 7 && (data[4] & (0x80 >> extra)) != 0)
                ++extra;

            if (extra == 1 || (extra == 7 && (data[1] & 1) == 0))
                return false;

            const auto numberBytes = extra == 0 ? 1 : extra;
            // E.g. bytes C3 A9: two leading ones, so 0x03 from the first and 0x29 from the second
            // give (3 << 6) | 41 = 233.
            int64 number = data[4] & (0x7f >> extra);

            for (int i = 1; i < numberBytes; ++i)
            {
                if ((data[4 + i] & 0xc0) != 0x80)
                    return false;

                number = (number << 6) | (data[4 + i] & 0x3f);
            }

            // i now points past the number to the optional size and rate bytes and then the CRC-8;
            // block codes 2 to 5 give 576 to 4608, codes 8 to 15 give 256 to 32768, and 6 and 7
            // read the size minus one from one or two bytes.
            auto i = (size_t) (4 + numberBytes);

            // clang-format off
            if (blockCode == 1)        frame.blockSize = 192;
            else if (blockCode <= 5)   frame.blockSize = 576 << (blockCode - 2);
            else if (blockCode == 6)   frame.blockSize = data[i++] + 1;
            else if (blockCode == 7)   { frame.blockSize = ((data[i] << 8) | data[i + 1]) + 1; i += 2; }
            else                       frame.blockSize = 256 << (blockCode - 8);
            // clang-format on

            static constexpr uint32 rates[] = { 0, 88200, 176400, 192000, 8000, 16000, 22050, 24000, 32000, 44100, 48000, 96000 };
            // Codes 12 to 14 take the rate from header bytes; a rate of 0 defers to the stream's.
            auto rate = rateCode < 12 ? rates[rateCode] : 0u;

            // clang-format off
            if (rateCode == 12)       rate = data[i++] * 1000u;
            else if (rateCode == 13)  { rate = (uint32) ((data[i] << 8) | data[i + 1]); i += 2; }
            else if (rateCode == 14)  { rate = (uint32) ((data[i] << 8) | data[i + 1]) * 10; i += 2; }
            // clang-format on

            static constexpr int bitDepths[] = { 0, 8, 12, 0, 16, 20, 24, 32 };
            // Channel codes 8 to 10 are stereo decorrelation modes, each of two channels.
            const auto channels = channelCode <= 7 ? channelCode + 1 : 2;

            // The CRC covers every header byte before it, so a match at data[i] confirms where the
            // header ends; a depth or rate of 0 defers to STREAMINFO.
            if (crc8 (data, i) != data[i] || channels != info.channels
                || (bitsCode != 0 && bitDepths[bitsCode] != info.bits) || (rate != 0 && rate != info.rate))
                return false;

            const auto isVariable = (data[1] & 1) != 0;
            frame.number = number;
            // In a fixed-block stream the number counts frames; e.g. frame 10 with a block size of
            // 4096 starts at sample 40960.
            frame.firstSample = isVariable ? number : number * info.maxBlockSize;
            return true;
        }

        /** crc16's step for each byte value: a whole last frame is checked, and
            bit by bit that cost more than the rest of the walk.
        */
        constexpr std::array<juce::uint16, 256> makeCrc16Table()
        {
            // Polynomial 0x8005, most significant bit first, the CRC-16 of the frame footer.
            std::array<juce::uint16, 256> table {};

            for (unsigned int value = 0; value < 256; ++value)
            {
                auto crc = (juce::uint16) (value << 8);

                for (int bit = 0; bit < 8; ++bit)
                    crc = (juce::uint16) ((crc & 0x8000) != 0 ? (crc << 1) ^ 0x8005 : crc << 1);

                table[value] = crc;
            }

            return table;
        }

        juce::uint16 crc16 (const uint8* data, size_t size)
        {
            static constexpr auto table = makeCrc16Table();
            juce::uint16 crc = 0;

            for (size_t i = 0; i < size; ++i)
                crc = (juce::uint16) ((crc << 8) ^ table[(crc >> 8) ^ data[i]]);

            return crc;
        }

        /** The frames the decoder can give: up to the last frame found near the
            end that directly follows another one (or is the first frame), but not
            a last frame the file cuts short.
        */
        int64 findDecodableLength (juce::InputStream& in, const Frame& first, const StreamInfo& info)
        {
            // Only up to the final megabyte is scanned, so a long file costs no more than a short
            // one; the scan never starts before the first frame.
            constexpr int64 tailBytes = 1024 * 1024;
            constexpr int nearbyCandidates = 4; // false syncs may lie between two frames

            juce::MemoryBlock bytes;
            const auto start = juce::jmax (first.position, in.getTotalLength() - tailBytes);
            in.setPosition (start);
            const auto size = (size_t) in.readIntoMemoryBlock (bytes, (ssize_t) (in.getTotalLength() - start));
            // The zero padding lets parseFrame read its 16 bytes at a header near the end without
            // running off the block.
            bytes.setSize (size + 16, true); // a last header may be shorter than the most one can take
            const auto* data = static_cast<const uint8*> (bytes.getData());

            std::vector<Frame> frames;

            for (size_t i = 0; i < size; ++i)
            {
                // Only a 0xff byte can start a header.
                const auto* sync = static_cast<const uint8*> (std::memchr (data + i, 0xff, size - i));

                if (sync == nullptr)
                    break;

                i = (size_t) (sync - data);
                Frame frame;
                frame.position = start + (int64) i;

                // A false sync that fails the checks is passed over, and the scan resumes at the
                // next byte.
                if (parseFrame (data + i, bytes.getSize() - i, info, frame))
                    frames.push_back (frame);
            }

            // Works back from the last header found, taking the first that is the stream's first
            // frame or follows one of up to four headers before it, so stray bytes that pass the
            // header checks are passed over.
            for (auto k = (int) frames.size(); --k >= 0;)
            {
                const auto& frame = frames[(size_t) k];
                auto follows = frame.position == first.position;

                for (int j = k; --j >= juce::jmax (0, k - nearbyCandidates) && ! follows;)
                    follows = frames[(size_t) j].firstSample + frames[(size_t) j].blockSize == frame.firstSample;

                if (! follows)
                    continue;

                // Whole when its CRC-16, in the file's last two bytes, covers all from its header on.
                const auto offset = (size_t) (frame.position - start);
                // The last frame ends the file, so its CRC-16 is the final two bytes; a match over
                // everything from its header on means it is whole.
                const auto isWhole = size >= offset + 2 && crc16 (data + offset, size - offset - 2) == ((data[size - 2] << 8) | data[size - 1]);
                const auto end = frame.firstSample + frame.blockSize;
                const auto total = info.totalSamples > 0 ? info.totalSamples : end;

                // E.g. totalSamples 44100 and a last frame of 4096 from 40960: end is 45056, so a
                // whole frame gives min(44100, 45056) = 44100 and a cut one 40960; when total
                // equals end, the header vouches for the count.
                return juce::jmin (total, isWhole || total == end ? end : frame.firstSample);
            }

            // -1 when no frame follows another, which screen refuses.
            return -1;
        }

        Container screen (juce::InputStream& in)
        {
            const auto size = in.getTotalLength();
            // ID3v2 tags may come before the fLaC mark; the reader is shown the file from start
            // on.
            const auto start = skipId3v2Tags (in, 0);
            in.setPosition (start);

            if (readId (in) != fourCC ("fLaC"))
                return {};

            StreamInfo info;
            auto pos = start + 4;

            for (bool isFirst = true, isLast = false; ! isLast; isFirst = false)
            {
                in.setPosition (pos);
                const auto header = (uint32) in.readIntBigEndian();
                const auto type = (header >> 24) & 0x7f;
                const auto length = (int64) (header & 0xffffff);
                isLast = (header >> 31) != 0;

                // Each block must lie within the file and type 127 is invalid; STREAMINFO, 34
                // bytes, must come first and only there.
                if (pos + 4 + length > size || type == 127 || isFirst != (type == 0) || (isFirst && length != 34))
                    return {};

                if (isFirst)
                    info = readStreamInfo (in);

                pos += 4 + length;
            }

            // A minimum block size below 16, a maximum below the minimum or a zero rate refuses
            // the file.
            if (info.minBlockSize < 16 || info.maxBlockSize < info.minBlockSize || info.rate == 0)
                return {};

            uint8 header[16] = {};
            Frame first;
            in.setPosition (pos);
            in.read (header, sizeof (header));

            // The first frame after the metadata must parse and start at sample 0.
            if (! parseFrame (header, sizeof (header), info, first) || first.firstSample != 0)
                return {};

            first.position = pos;
            const auto frames = findDecodableLength (in, first, info);
            // frames is the decodable count found from the last frames, with the default margin.
            return frames < 0 ? Container() : accept (start, size, frames);
        }
    }
}
