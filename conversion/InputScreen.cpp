#include "conversion/InputScreen.h"
#include "conversion/Float64Reader.h"
#include "conversion/ScreenedReader.h"
#include "conversion/SizePatchedStream.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <sys/stat.h>

/*  What the screen rejects, and why: what JUCE 7.0.5's readers would do with it.

    | input                                                     | JUCE's reader would                              |
    |-----------------------------------------------------------|--------------------------------------------------|
    | anything but a regular file (FIFO, device, folder)        | block for ever in open (FIFO)                    |
    | WAV/AIFF: a chunk before the audio running past the file  | loop for ever (LIST/adtl), or allocate its size  |
    | WAV/AIFF: a metadata chunk larger than its limit below    | load it whole into memory and into a dictionary  |
    | WAV: a cue label shorter than its fixed fields, or one    | read the rest of the file into memory, or read   |
    |      running out of its list                              | past the list                                    |
    | AIFF: MARK or COMT entries running out of their chunk     | read and keep what follows, up to 65535 times    |
    | WAV/AIFF: no format or no sound data chunk                | read from an unset position                      |
    | WAV/AIFF: 0 or more than maxChannels channels, bits other | divide by zero (0 bits), return 0 frames for     |
    |      than 8/16/24/32 (float: 32, or 64 in WAV), a block   | ever (wide frames), decode nothing (12, 20 bits) |
    |      align not channels x bytes, compressed or unknown    | or misread the frames                            |
    |      formats                                              |                                                  |
    | FLAC: no STREAMINFO first, blocks running past the file,  | misreport the stream, or decode from a place     |
    |       a first frame that disagrees with STREAMINFO, or no | where no frame is                                |
    |       pair of consecutive frames near the end           |                                                  |
    | Ogg: a stream that is not Vorbis, interleaved streams, or | overflow its buffers when a later link has fewer |
    |      a chained link that changes channels or rate         | channels than the first                          |
    | Ogg: a last granule position claiming far less than the   | size its buffer to that length (0 when the claim |
    |      packets hold                                         | wraps at 32 bits) and decode nothing             |
    | MP3: no run of several consistent frame headers near the  | take garbage or another format for MP3, with a   |
    |      start (after any ID3v2 tags), free-format frames     | wrong rate and huge samples                      |
    | any: a reader with a rate outside minSampleRate to        | (what the above missed)                          |
    |      maxSampleRate, or an unsupported channel count       |                                                  |

    Streamed WAV and AIFF files whose sizes are unset (0) are shown to JUCE's
    reader with the sizes the file really holds (SizePatchedStream), and
    64-bit float WAVs, which JUCE refuses, are read by Float64Reader. The
    length a reader reports is then bounded by what the file holds: PCM by
    its data bytes, FLAC by the last frame found near the end, Ogg by the
    block sizes of its packets, and MP3 by its frames, counted.
    Where headers claim more (streamed WAVs with unset sizes, truncated files,
    lying totals), the reader yields no more than that bound. Frames that are
    not audio are not shown to the MP3 reader: leading ID3v2 tags, a Xing, Info
    or VBRI frame, and what follows the last whole frame.
*/

namespace
{
    using juce::int64;
    using juce::uint8;
    using juce::uint32;

    /** What the screen found in a readable container. */
    struct Container
    {
        bool readable = false;
        int64 start = 0, end = 0;   // the bytes handed to the format's reader
        int64 frames = 0;           // the most frames the file can hold
        int64 margin = 0;           // how far below that a reader's length may be and still be trusted
        bool isCounted = false;     // frames is the real count, whatever the reader estimates

        // Size fields left unset (0) by a streaming writer, and what the file holds.
        std::vector<SizePatchedStream::Patch> patches;

        // 64-bit float PCM, which the application reads itself: where and what.
        bool isFloat64 = false;
        int64 dataStart = 0;
        unsigned int channels = 0;
        double rate = 0.0;
    };

    /** A readable container; a reader's shorter length is trusted unless it is more than margin short. */
    Container accept (int64 start, int64 end, int64 frames, int64 margin = std::numeric_limits<int64>::max())
    {
        Container container;
        container.readable = true;
        container.start = start;
        container.end = end;
        container.frames = juce::jmax ((int64) 0, frames);
        container.margin = margin;
        return container;
    }

    constexpr uint32 fourCC (const char (&id)[5])
    {
        return (uint32) (uint8) id[0] | ((uint32) (uint8) id[1] << 8) | ((uint32) (uint8) id[2] << 16) | ((uint32) (uint8) id[3] << 24);
    }

    uint32 readId (juce::InputStream& in)
    {
        return (uint32) in.readInt();
    }

    SizePatchedStream::Patch makePatch (int64 position, int64 size, bool isBigEndian)
    {
        const auto value = (uint32) juce::jlimit ((int64) 0, (int64) std::numeric_limits<uint32>::max(), size);
        SizePatchedStream::Patch patch;
        patch.position = position;

        for (int i = 0; i < 4; ++i)
            patch.bytes[i] = (uint8) (value >> (isBigEndian ? 24 - 8 * i : 8 * i));

        return patch;
    }

    bool isRegularFile (const juce::File& file)
    {
        struct stat info;
        return stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
    }

    bool isPcmBitDepth (unsigned int bits)
    {
        return bits == 8 || bits == 16 || bits == 24 || bits == 32;
    }

    constexpr uint32 smallChunkLimit = 64 * 1024;
    constexpr uint32 textChunkLimit = 1024 * 1024;

    /** The bytes per frame of a PCM layout the application decodes exactly, or 0. JUCE
        decodes all but 64-bit floats, which a reader's bit depth then tells apart.
    */
    int getBytesPerFrame (unsigned int channels, unsigned int bits, bool isFloat)
    {
        const auto bitsOk = isFloat ? bits == 32 || bits == 64 : isPcmBitDepth (bits);
        return bitsOk && channels >= 1 && channels <= InputScreen::maxChannels ? (int) (channels * bits / 8) : 0;
    }

    //==============================================================================
    namespace Wav
    {
        /** The most bytes JUCE's reader may load into memory for a chunk. */
        uint32 getMemoryLimit (uint32 id)
        {
            for (auto small : { fourCC ("smpl"), fourCC ("cue "), fourCC ("inst"), fourCC ("INST"), fourCC ("acid") })
                if (id == small)
                    return smallChunkLimit;

            for (auto text : { fourCC ("bext"), fourCC ("axml"), fourCC ("iXML"), fourCC ("Trkn"), fourCC ("LIST") })
                if (id == text)
                    return textChunkLimit;

            return std::numeric_limits<uint32>::max();
        }

        /** What a fmt chunk holds, if the application can read it. */
        struct Format
        {
            int bytesPerFrame = 0; // 0 when it cannot
            unsigned int channels = 0;
            double rate = 0.0;
            bool isFloat64 = false;
        };

        Format readFormat (juce::InputStream& in, uint32 length)
        {
            if (length < 16)
                return {};

            Format format;
            const auto tag = (juce::uint16) in.readShort();
            format.channels = (unsigned int) (juce::uint16) in.readShort();
            format.rate = (double) (uint32) in.readInt();
            in.skipNextBytes (4); // the bytes per second
            const auto blockAlign = (int) (juce::uint16) in.readShort();
            const auto bits = (unsigned int) (juce::uint16) in.readShort();
            auto isPcm = tag == 1;
            auto isFloat = tag == 3;

            if (tag == 0xfffe)
            {
                // The sub-format GUID: 1 (PCM) or 3 (float), then the fixed KSDATAFORMAT tail.
                static constexpr uint8 guidTail[] = { 0, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
                uint8 guid[16] = {};

                if (length < 40)
                    return {};

                in.skipNextBytes (8);
                in.read (guid, sizeof (guid));
                const auto knownTail = std::memcmp (guid + 1, guidTail + 1, sizeof (guid) - 1) == 0;
                isPcm = knownTail && guid[0] == 1;
                isFloat = knownTail && guid[0] == 3;
            }

            format.isFloat64 = isFloat && bits == 64;
            const auto bytesPerFrame = isPcm || isFloat ? getBytesPerFrame (format.channels, bits, isFloat) : 0;
            format.bytesPerFrame = bytesPerFrame == blockAlign ? bytesPerFrame : 0;
            return format;
        }

        /** False for a cue-label list JUCE would read past: a part running out of
            the list, or shorter than its fixed fields (JUCE then reads the rest of
            the file as its text).
        */
        bool hasSoundLabels (juce::InputStream& in, int64 body, uint32 length)
        {
            if (length < 4 || readId (in) != fourCC ("adtl"))
                return true;

            const auto bodyEnd = body + length;

            for (auto pos = body + 4; pos < bodyEnd + (length & 1);)
            {
                if (pos + 8 > bodyEnd)
                    return false;

                in.setPosition (pos);
                const auto id = readId (in);
                const auto partLength = (uint32) in.readInt();
                const auto minimum = id == fourCC ("ltxt") ? 20u : (id == fourCC ("labl") || id == fourCC ("note") ? 4u : 0u);

                if (partLength < minimum || pos + 8 + partLength > bodyEnd)
                    return false;

                pos += 8 + partLength + (partLength & 1);
            }

            return true;
        }

        Container screen (juce::InputStream& in)
        {
            const auto size = in.getTotalLength();
            const auto riff = readId (in);
            const auto riffSize = (uint32) in.readInt();
            const auto isRF64 = riff == fourCC ("RF64");
            const auto isStreamed = riffSize == 0 && ! isRF64; // sizes unset: the data runs to the end
            auto riffEnd = isStreamed ? size : (int64) riffSize + 8;
            int64 pos = 12, rf64DataLength = 0;
            std::vector<SizePatchedStream::Patch> patches;

            if (isStreamed)
                patches.push_back (makePatch (4, size - 8, false));

            if ((! isRF64 && riff != fourCC ("RIFF")) || readId (in) != fourCC ("WAVE"))
                return {};

            if (isRF64)
            {
                const auto isDs64 = readId (in) == fourCC ("ds64");
                const auto length = (uint32) in.readInt();

                if (! isDs64 || length < 28)
                    return {};

                riffEnd = juce::jlimit ((int64) 0, size, in.readInt64()) + 8;
                rf64DataLength = in.readInt64();
                pos = 20 + (int64) length + (length & 1);
            }

            Format format;
            int64 dataStart = -1, dataBytes = -1, end = size;

            for (const auto walkEnd = juce::jmin (riffEnd, size); pos + 8 <= walkEnd;)
            {
                in.setPosition (pos);
                const auto id = readId (in);
                const auto length = (uint32) in.readInt();
                const auto body = pos + 8;
                auto declared = (int64) length;

                if (id == fourCC ("data"))
                {
                    if (isRF64 && rf64DataLength > 0)
                        declared = rf64DataLength;

                    if (isStreamed && declared == 0)
                    {
                        declared = size - body;
                        patches.push_back (makePatch (pos + 4, declared, false));
                    }

                    dataStart = body;
                    dataBytes = juce::jmin (declared, size - body);

                    if (declared > size - body)
                        break; // streamed or truncated: the sound runs to the end of the file
                }
                else if (declared > size - body)
                {
                    if (dataBytes < 0)
                        return {};

                    end = pos; // the reader is not shown a chunk cut off by the end of the file
                    break;
                }
                else if (declared > getMemoryLimit (id)
                         || (id == fourCC ("fmt ") && (format = readFormat (in, length)).bytesPerFrame == 0)
                         || (id == fourCC ("LIST") && ! hasSoundLabels (in, body, length)))
                {
                    return {};
                }

                pos = body + declared + (declared & 1);
            }

            if (format.bytesPerFrame == 0 || dataBytes < 0)
                return {};

            auto container = accept (0, end, dataBytes / format.bytesPerFrame);
            container.patches = patches;
            container.isFloat64 = format.isFloat64;
            container.dataStart = dataStart;
            container.channels = format.channels;
            container.rate = format.rate;
            return container;
        }
    }

    //==============================================================================
    namespace Aiff
    {
        /** The bytes per frame of a COMM chunk JUCE decodes exactly, or 0. */
        int readCommon (juce::InputStream& in, uint32 length)
        {
            if (length < 18 || (length > 18 && length < 22))
                return 0;

            const auto channels = (unsigned int) (juce::uint16) in.readShortBigEndian();
            in.skipNextBytes (4); // the frame count, which the sound data bounds
            const auto bits = (unsigned int) (juce::uint16) in.readShortBigEndian();
            in.skipNextBytes (10); // the rate, checked on the reader
            const auto compression = length > 18 ? readId (in) : fourCC ("NONE");
            const auto isFloat = compression == fourCC ("fl32") || compression == fourCC ("FL32");
            const auto isPcm = compression == fourCC ("NONE") || compression == fourCC ("twos") || compression == fourCC ("sowt");

            return isPcm || isFloat ? getBytesPerFrame (channels, bits, isFloat) : 0;
        }

        /** False when the entries of a MARK or COMT chunk run out of the chunk. */
        bool hasSoundEntries (juce::InputStream& in, uint32 id, int64 body, uint32 length)
        {
            const auto isMarkers = id == fourCC ("MARK");
            const auto count = (int) (juce::uint16) in.readShortBigEndian();
            const auto end = body + length;
            auto pos = body + 2;

            for (int i = 0; i < count; ++i)
            {
                // A marker: id, position, then a Pascal string padded to even size;
                // a comment: time stamp, marker id, 16-bit text size, text padded.
                const auto fixed = isMarkers ? 7 : 8;

                if (pos + fixed > end)
                    return false;

                in.setPosition (pos + fixed - (isMarkers ? 1 : 2));
                const auto textLength = isMarkers ? (int64) (uint8) in.readByte() : (int64) (juce::uint16) in.readShortBigEndian();
                pos += fixed + textLength + (isMarkers ? 1 - (textLength & 1) : (textLength & 1));
            }

            return pos <= end;
        }

        Container screen (juce::InputStream& in)
        {
            const auto size = in.getTotalLength();

            if (readId (in) != fourCC ("FORM"))
                return {};

            const auto formSize = in.readIntBigEndian(); // signed, as JUCE takes it
            const auto isStreamed = formSize == 0; // sizes unset: the sound runs to the end
            const auto formEnd = isStreamed ? size : 8 + (int64) formSize;
            const auto kind = readId (in);

            if (kind != fourCC ("AIFF") && kind != fourCC ("AIFC"))
                return {};

            int bytesPerFrame = 0;
            int64 dataStart = -1, dataEnd = 0, end = size, frameCountPosition = -1;
            std::vector<SizePatchedStream::Patch> patches;

            if (isStreamed)
                patches.push_back (makePatch (4, size - 8, true));

            for (int64 pos = 12; pos + 8 <= juce::jmin (formEnd, size);)
            {
                in.setPosition (pos);
                const auto id = readId (in);
                auto length = (uint32) in.readIntBigEndian();
                const auto body = pos + 8;

                if (id == fourCC ("SSND") && isStreamed && length == 0)
                {
                    length = (uint32) juce::jmin ((int64) std::numeric_limits<uint32>::max(), size - body);
                    patches.push_back (makePatch (pos + 4, length, true));
                }

                const auto chunkEnd = body + length;

                if (id == fourCC ("SSND"))
                {
                    const auto offset = (int64) in.readIntBigEndian();
                    dataStart = body + 8 + offset;
                    dataEnd = juce::jmin (chunkEnd, size);

                    if (length < 8 || offset < 0 || dataStart > dataEnd)
                        return {};

                    if (chunkEnd > size)
                        break; // truncated: the sound runs to the end of the file
                }
                else if (chunkEnd > size)
                {
                    if (dataStart < 0)
                        return {};

                    end = pos;
                    break;
                }
                else if (id == fourCC ("COMM"))
                {
                    if ((bytesPerFrame = readCommon (in, length)) == 0)
                        return {};

                    in.setPosition (body + 2);
                    frameCountPosition = isStreamed && in.readInt() == 0 ? body + 2 : -1;
                }
                else if (id == fourCC ("MARK") || id == fourCC ("COMT"))
                {
                    if (length > smallChunkLimit || ! hasSoundEntries (in, id, body, length))
                        return {};
                }
                else if ((id == fourCC ("INST") || id == fourCC ("cate")) && length > smallChunkLimit)
                {
                    return {};
                }

                pos = chunkEnd + (chunkEnd & 1);
            }

            if (bytesPerFrame == 0 || dataStart < 0)
                return {};

            const auto frames = (dataEnd - dataStart) / bytesPerFrame;

            if (frameCountPosition >= 0)
                patches.push_back (makePatch (frameCountPosition, juce::jmin (frames, (int64) std::numeric_limits<int>::max()), true));

            auto container = accept (0, end, frames);
            container.patches = patches;
            return container;
        }
    }

    //==============================================================================
    /** The position after the ID3v2 tags that start at pos, if any. */
    int64 skipId3v2Tags (juce::InputStream& in, int64 pos)
    {
        for (;;)
        {
            uint8 header[10] = {};
            in.setPosition (pos);

            if (in.read (header, 10) != 10 || std::memcmp (header, "ID3", 3) != 0 || header[3] == 0xff || header[4] == 0xff
                || ((header[6] | header[7] | header[8] | header[9]) & 0x80) != 0)
                return pos;

            const auto tagSize = ((int64) header[6] << 21) | ((int64) header[7] << 14) | ((int64) header[8] << 7) | header[9];
            const auto hasFooter = (header[5] & 0x10) != 0;
            pos += 10 + tagSize + (hasFooter ? 10 : 0);
        }
    }

    //==============================================================================
    namespace Flac
    {
        struct StreamInfo
        {
            int minBlockSize = 0, maxBlockSize = 0, channels = 0, bits = 0;
            uint32 rate = 0;
            int64 totalSamples = 0;
        };

        struct Frame
        {
            int64 position = 0, firstSample = 0, number = 0;
            int blockSize = 0;
        };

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
            in.read (b, sizeof (b));

            StreamInfo info;
            info.minBlockSize = (b[0] << 8) | b[1];
            info.maxBlockSize = (b[2] << 8) | b[3];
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
            if (available < 16 || data[0] != 0xff || (data[1] & 0xfe) != 0xf8 || (data[3] & 1) != 0)
                return false;

            const auto blockCode = data[2] >> 4, rateCode = data[2] & 15, channelCode = data[3] >> 4, bitsCode = (data[3] >> 1) & 7;

            if (blockCode == 0 || rateCode == 15 || channelCode > 10 || bitsCode == 3)
                return false;

            // The frame or sample number, UTF-8 coded in up to 7 bytes.
            int extra = 0;

            while (extra < 7 && (data[4] & (0x80 >> extra)) != 0)
                ++extra;

            if (extra == 1 || (extra == 7 && (data[1] & 1) == 0))
                return false;

            const auto numberBytes = extra == 0 ? 1 : extra;
            int64 number = data[4] & (0x7f >> extra);

            for (int i = 1; i < numberBytes; ++i)
            {
                if ((data[4 + i] & 0xc0) != 0x80)
                    return false;

                number = (number << 6) | (data[4 + i] & 0x3f);
            }

            auto i = (size_t) (4 + numberBytes);

            if (blockCode == 1)        frame.blockSize = 192;
            else if (blockCode <= 5)   frame.blockSize = 576 << (blockCode - 2);
            else if (blockCode == 6)   frame.blockSize = data[i++] + 1;
            else if (blockCode == 7)   { frame.blockSize = ((data[i] << 8) | data[i + 1]) + 1; i += 2; }
            else                       frame.blockSize = 256 << (blockCode - 8);

            static constexpr uint32 rates[] = { 0, 88200, 176400, 192000, 8000, 16000, 22050, 24000, 32000, 44100, 48000, 96000 };
            auto rate = rateCode < 12 ? rates[rateCode] : 0u;

            if (rateCode == 12)       rate = data[i++] * 1000u;
            else if (rateCode == 13)  { rate = (uint32) ((data[i] << 8) | data[i + 1]); i += 2; }
            else if (rateCode == 14)  { rate = (uint32) ((data[i] << 8) | data[i + 1]) * 10; i += 2; }

            static constexpr int bitDepths[] = { 0, 8, 12, 0, 16, 20, 24, 32 };
            const auto channels = channelCode <= 7 ? channelCode + 1 : 2;

            if (crc8 (data, i) != data[i] || channels != info.channels
                || (bitsCode != 0 && bitDepths[bitsCode] != info.bits) || (rate != 0 && rate != info.rate))
                return false;

            const auto isVariable = (data[1] & 1) != 0;
            frame.number = number;
            frame.firstSample = isVariable ? number : number * info.maxBlockSize;
            return true;
        }

        juce::uint16 crc16 (const uint8* data, size_t size)
        {
            juce::uint16 crc = 0;

            for (size_t i = 0; i < size; ++i)
            {
                crc ^= (juce::uint16) (data[i] << 8);

                for (int bit = 0; bit < 8; ++bit)
                    crc = (juce::uint16) ((crc & 0x8000) != 0 ? (crc << 1) ^ 0x8005 : crc << 1);
            }

            return crc;
        }

        /** The frames the decoder can give: up to the last frame found near the
            end that directly follows another one (or is the first frame), but not
            a last frame the file cuts short.
        */
        int64 findDecodableLength (juce::InputStream& in, const Frame& first, const StreamInfo& info)
        {
            constexpr int64 tailBytes = 1024 * 1024;
            constexpr int nearbyCandidates = 4; // false syncs may lie between two frames

            juce::MemoryBlock bytes;
            const auto start = juce::jmax (first.position, in.getTotalLength() - tailBytes);
            in.setPosition (start);
            const auto size = (size_t) in.readIntoMemoryBlock (bytes, (ssize_t) (in.getTotalLength() - start));
            bytes.setSize (size + 16, true); // a last header may be shorter than the most one can take
            const auto* data = static_cast<const uint8*> (bytes.getData());

            std::vector<Frame> frames;

            for (size_t i = 0; i < size; ++i)
            {
                Frame frame;
                frame.position = start + (int64) i;

                if (data[i] == 0xff && parseFrame (data + i, bytes.getSize() - i, info, frame))
                    frames.push_back (frame);
            }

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
                const auto isWhole = size >= offset + 2 && crc16 (data + offset, size - offset - 2) == ((data[size - 2] << 8) | data[size - 1]);
                const auto end = frame.firstSample + frame.blockSize;
                const auto total = info.totalSamples > 0 ? info.totalSamples : end;

                return juce::jmin (total, isWhole || total == end ? end : frame.firstSample);
            }

            return -1;
        }

        Container screen (juce::InputStream& in)
        {
            const auto size = in.getTotalLength();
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

                if (pos + 4 + length > size || type == 127 || isFirst != (type == 0) || (isFirst && length != 34))
                    return {};

                if (isFirst)
                    info = readStreamInfo (in);

                pos += 4 + length;
            }

            if (info.minBlockSize < 16 || info.maxBlockSize < info.minBlockSize || info.rate == 0)
                return {};

            uint8 header[16] = {};
            Frame first;
            in.setPosition (pos);
            in.read (header, sizeof (header));

            if (! parseFrame (header, sizeof (header), info, first) || first.firstSample != 0)
                return {};

            first.position = pos;
            const auto frames = findDecodableLength (in, first, info);
            return frames < 0 ? Container() : accept (start, size, frames);
        }
    }

    //==============================================================================
    namespace Ogg
    {
        /** One logical stream of a chain, and what its packets decode to. */
        struct Link
        {
            explicit Link (int serial)
            {
                ogg_stream_init (&stream, serial);
                vorbis_info_init (&info);
                vorbis_comment_init (&comment);
            }

            ~Link()
            {
                vorbis_comment_clear (&comment);
                vorbis_info_clear (&info);
                ogg_stream_clear (&stream);
            }

            /** Takes one packet; false if it is not what a Vorbis stream holds there. */
            bool addPacket (ogg_packet& packet, int64& frames)
            {
                if (headers < 3)
                    return vorbis_synthesis_headerin (&info, &comment, &packet) == 0 && ++headers > 0;

                // Each audio packet after the first decodes to a quarter of its own
                // block and a quarter of the previous one; no audio is decoded here.
                const auto block = vorbis_packet_blocksize (&info, &packet);

                if (block > 0)
                {
                    frames += previousBlock > 0 ? previousBlock / 4 + block / 4 : 0;
                    previousBlock = block;
                }

                return true;
            }

            ogg_stream_state stream;
            vorbis_info info;
            vorbis_comment comment;
            int headers = 0;
            long previousBlock = 0;

            JUCE_DECLARE_NON_COPYABLE (Link)
        };

        /** Walks the pages and packets of every link without decoding them: the
            frames are what the decoder can give at most, whatever the granule
            positions claim.
        */
        Container screen (juce::InputStream& in)
        {
            constexpr int readBytes = 64 * 1024;
            ogg_sync_state sync;
            ogg_sync_init (&sync);
            std::unique_ptr<Link> link;
            int channels = 0;
            long rate = 0;
            int64 frames = 0, links = 0;
            auto readable = true;

            for (ogg_page page; readable;)
            {
                const auto found = ogg_sync_pageout (&sync, &page);

                if (found == 0)
                {
                    auto* buffer = ogg_sync_buffer (&sync, readBytes);
                    const auto bytesRead = in.read (buffer, readBytes);

                    if (bytesRead <= 0)
                        break;

                    ogg_sync_wrote (&sync, bytesRead);
                    continue;
                }

                if (found < 0)
                    continue; // bytes skipped up to the next page, as the decoder does

                if (ogg_page_bos (&page) != 0)
                {
                    link = std::make_unique<Link> (ogg_page_serialno (&page));
                    ++links;
                }

                // A page of another stream interleaved with this one is not followed.
                readable = link != nullptr && ogg_page_serialno (&page) == link->stream.serialno
                           && ogg_stream_pagein (&link->stream, &page) == 0;

                for (ogg_packet packet; readable && ogg_stream_packetout (&link->stream, &packet) > 0;)
                {
                    const auto hadHeaders = link->headers == 3;
                    readable = link->addPacket (packet, frames);

                    if (readable && ! hadHeaders && link->headers == 3)
                    {
                        readable = channels == 0 || (link->info.channels == channels && link->info.rate == rate);
                        channels = link->info.channels;
                        rate = link->info.rate;
                    }
                }
            }

            // The decoder may trim up to a block from the end of each link, as its
            // last granule position says; a reader claiming much less was misled.
            ogg_sync_clear (&sync);
            const auto margin = link != nullptr ? (int64) vorbis_info_blocksize (&link->info, 1) * links : 0;
            link.reset();
            return readable && channels > 0 ? accept (0, in.getTotalLength(), frames, margin) : Container();
        }
    }

    //==============================================================================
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

        Frame readFrame (juce::InputStream& in, int64 pos)
        {
            in.setPosition (pos);
            return pos + 4 <= in.getTotalLength() ? parseHeader ((uint32) in.readIntBigEndian()) : Frame();
        }

        /** True if a frame at pos starts a run of consistent frames long enough
            that it is not a chance match in other data.
        */
        bool startsRun (juce::InputStream& in, int64 pos)
        {
            constexpr int framesInRun = 4;
            const auto first = readFrame (in, pos);

            for (int i = 0; i < framesInRun; ++i)
            {
                const auto frame = readFrame (in, pos);

                if (! frame.matches (first) || pos + frame.length > in.getTotalLength())
                    return false;

                pos += frame.length;
            }

            return true;
        }

        /** Whether a Layer III frame holds a Xing, Info or VBRI header rather than sound. */
        bool isTagFrame (juce::InputStream& in, int64 pos, const Frame& frame)
        {
            if (frame.layer != 3)
                return false;

            const auto sideInfo = frame.version == 3 ? (frame.mono ? 17 : 32) : (frame.mono ? 9 : 17);
            in.setPosition (pos + 4 + sideInfo);
            const auto id = readId (in);
            in.setPosition (pos + 4 + 32);
            return id == fourCC ("Xing") || id == fourCC ("Info") || readId (in) == fourCC ("VBRI");
        }

        Container screen (juce::InputStream& in)
        {
            constexpr int64 searchBytes = 64 * 1024;
            const auto size = in.getTotalLength();
            auto first = skipId3v2Tags (in, 0);

            for (const auto searchEnd = first + searchBytes; ! startsRun (in, first); ++first)
                if (first >= searchEnd || first >= size)
                    return {};

            const auto reference = readFrame (in, first);
            const auto start = isTagFrame (in, first, reference) ? first + reference.length : first;
            int64 frames = 0, pos = start;

            for (auto frame = readFrame (in, pos); frame.matches (reference) && pos + frame.length <= size; frame = readFrame (in, pos))
            {
                pos += frame.length;
                ++frames;
            }

            if (frames == 0)
                return {};

            auto container = accept (start, pos, frames * reference.samples);
            container.isCounted = true; // JUCE estimates from the first frame's size
            return container;
        }
    }

    //==============================================================================
    Container screenContainer (juce::InputStream& in, int type)
    {
        switch (type)
        {
            case 0:  return Wav::screen (in);
            case 1:  return Aiff::screen (in);
            case 2:  return Flac::screen (in);
            case 3:  return Mp3::screen (in);
            case 4:  return Ogg::screen (in);
            default: return {};
        }
    }

    bool hasSoundProperties (const juce::AudioFormatReader& reader, int type)
    {
        const auto isPcm = (type == 0 || type == 1) && dynamic_cast<const Float64Reader*> (&reader) == nullptr;

        return reader.numChannels >= 1 && reader.numChannels <= InputScreen::maxChannels
            && reader.sampleRate >= InputScreen::minSampleRate && reader.sampleRate <= InputScreen::maxSampleRate
            && (! isPcm || isPcmBitDepth (reader.bitsPerSample));
    }
}

std::unique_ptr<juce::AudioFormatReader> InputScreen::openReader (Converter& registry, const juce::File& file, int type)
{
    if (! isRegularFile (file))
        return {};

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (! stream->openedOk())
        return {};

    return openReader (registry, std::move (stream), type);
}

std::unique_ptr<juce::AudioFormatReader> InputScreen::openReader (Converter& registry, std::unique_ptr<juce::InputStream> stream, int type)
{
    constexpr int bufferBytes = 64 * 1024;
    auto* format = registry.getReadingFormat (type);

    if (format == nullptr || stream == nullptr)
        return {};

    const auto container = [&]
    {
        juce::BufferedInputStream buffered (*stream, bufferBytes);
        return screenContainer (buffered, type);
    }();

    if (! container.readable)
        return {};

    juce::InputStream* source = new juce::BufferedInputStream (new juce::SubregionStream (stream.release(), container.start,
                                                                                          container.end - container.start, true),
                                                               bufferBytes, true);

    if (! container.patches.empty())
        source = new SizePatchedStream (source, container.patches);

    std::unique_ptr<juce::AudioFormatReader> reader (container.isFloat64 ? new Float64Reader (source, container.rate, container.channels,
                                                                                               container.dataStart, container.frames)
                                                                         : format->createReaderFor (source, true));

    if (reader == nullptr || ! hasSoundProperties (*reader, type))
        return {};

    // A reader misled by a header that claims far less than the file holds (JUCE's
    // Ogg reader then sizes its buffer to nothing) cannot read it correctly.
    if (! container.isCounted && reader->lengthInSamples < container.frames - container.margin)
        return {};

    const auto frames = container.isCounted ? container.frames : juce::jmin (reader->lengthInSamples, container.frames);
    return std::make_unique<ScreenedReader> (std::move (reader), frames);
}
