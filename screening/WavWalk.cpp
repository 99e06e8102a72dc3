/*
 * Screens a WAV, RF64 or streamed RIFF file before JUCE's reader sees it. It walks the chunks to
 * learn the format and where the sound lies, and refuses chunks larger than the reader may load,
 * formats it cannot read, and cue-label lists it would read past. Sizes left unset get patches
 * giving the sizes found. screen returns the accepted byte range, frame count, data start,
 * channels, rate and those patches.
 */
#include "screening/ContainerWalk.h"

namespace ContainerWalk
{
    namespace Wav
    {
        /** The most bytes JUCE's reader may load into memory for a chunk. */
        uint32 getMemoryLimit (uint32 id)
        {
            // Chunks read into small fixed structures get smallChunkLimit and text chunks get
            // textChunkLimit; any other id has no limit.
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

            // 0xfffe is the extensible format, whose real type is in the sub-format GUID 24 bytes
            // into the chunk, hence the 40-byte minimum.
            if (tag == 0xfffe)
            {
                // The sub-format GUID: 1 (PCM) or 3 (float), then the fixed KSDATAFORMAT tail.
                static constexpr uint8 guidTail[] = { 0, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
                uint8 guid[16] = {};

                if (length < 40)
                    return {};

                in.skipNextBytes (8);
                in.read (guid, sizeof (guid));
                // Byte 0 of the GUID carries the tag and is checked apart; the other 15 bytes must
                // match the known tail.
                const auto knownTail = std::memcmp (guid + 1, guidTail + 1, sizeof (guid) - 1) == 0;
                isPcm = knownTail && guid[0] == 1;
                isFloat = knownTail && guid[0] == 3;
            }

            format.isFloat64 = isFloat && bits == 64;
            const auto bytesPerFrame = isPcm || isFloat ? getBytesPerFrame (format.channels, bits, isFloat) : 0;
            // The frame size from channels and bits must equal the block alignment; otherwise
            // bytesPerFrame stays 0 and the file is refused.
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
                // ltxt needs 20 bytes of fixed fields and labl and note need 4; other parts need
                // none.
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
            // A RIFF size of 0 marks a file written without knowing its length; RF64 is left out
            // because its sizes are in ds64.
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
                // The walk resumes after ds64: 12 bytes of RIFF header, 8 of chunk header, the
                // body, and a pad byte if the length is odd.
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

                    // In a streamed file a zero data length means the sound runs to the end, and
                    // the patch gives the reader that length.
                    if (isStreamed && declared == 0)
                    {
                        declared = size - body;
                        patches.push_back (makePatch (pos + 4, declared, false));
                    }

                    dataStart = body;
                    dataBytes = juce::jmin (declared, size - body);

                    // A data length past the file end is cut to what remains, and no chunk after
                    // it is looked at, so the fmt chunk must come before data.
                    if (declared > size - body)
                        break; // streamed or truncated: the sound runs to the end of the file
                }
                else if (declared > size - body)
                {
                    // A cut-off chunk before any data chunk leaves no sound, so the file is
                    // refused.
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

                // Steps over a pad byte when the length is odd; e.g. a chunk at 36 with 13 bytes
                // puts the next at 36 + 8 + 13 + 1 = 58.
                pos = body + declared + (declared & 1);
            }

            if (format.bytesPerFrame == 0 || dataBytes < 0)
                return {};

            // The range ends at the file's size unless a cut-off chunk ended the walk; frames are
            // whole frames of data, e.g. 1003 bytes at 4 per frame give 250.
            auto container = accept (0, end, dataBytes / format.bytesPerFrame);
            container.patches = patches;
            container.isFloat64 = format.isFloat64;
            container.dataStart = dataStart;
            container.channels = format.channels;
            container.rate = format.rate;
            return container;
        }
    }
}
