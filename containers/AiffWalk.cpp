/*
 * Screens an AIFF or AIFC file by walking its chunks inside the FORM and within the file's real
 * size. It checks the COMM layout, the SSND sound bounds and the size of marker, comment and
 * instrument chunks, and collects NAME, AUTH, ANNO and ID3 text as tags. readCommon turns COMM
 * into a frame size and a SoundCoding; screen then sets the frame count from the data actually
 * present. Size fields a streaming writer left at 0, a zero frame count and a declared depth below
 * its container's each become a Patch. Any refusal returns an empty, unreadable Container.
 */
#include "containers/ContainerWalk.h"
#include "tags/TagMapping.h"

namespace ContainerWalk
{
    namespace Aiff
    {
        /** What a COMM chunk holds, if the application can read it. */
        struct Common
        {
            int bytesPerFrame = 0;         // 0 when unreadable
            int64 frames = 0;              // as the chunk counts them
            unsigned int declaredBits = 0; // a PCM depth below its container's, or 0
            SoundCoding coding;
        };

        /** An 80-bit extended float, as AIFF gives its rate. */
        double readExtended (juce::InputStream& in)
        {
            const auto signAndExponent = (int) (juce::uint16) in.readShortBigEndian();
            const auto mantissa = (juce::uint64) in.readInt64BigEndian();
            // The 15-bit exponent is biased by 16383, and the 64-bit mantissa carries an explicit
            // integer bit, hence the extra 63; e.g. 44100 is stored as exponent 16398 with 0xAC44
            // in the mantissa's top 16 bits: 0xAC44 × 2^48 × 2^(16398 − 16446) = 44100.
            const auto value = std::ldexp ((double) mantissa, (signAndExponent & 0x7fff) - 16383 - 63);
            return (signAndExponent & 0x8000) != 0 ? -value : value;
        }

        Common readCommon (juce::InputStream& in, uint32 length)
        {
            // A plain AIFF COMM is 18 bytes; an AIFC one adds at least a 4-byte compression type,
            // so lengths 19 to 21 cannot be whole.
            if (length < 18 || (length > 18 && length < 22))
                return {};

            Common common;
            auto& coding = common.coding;
            coding.channels = (unsigned int) (juce::uint16) in.readShortBigEndian();
            // Read as unsigned 32 bits, so a count above 2^31 stays positive.
            common.frames = (uint32) in.readIntBigEndian();
            const auto bits = (unsigned int) (juce::uint16) in.readShortBigEndian();
            coding.rate = readExtended (in);
            coding.isBigEndian = true;
            // A short COMM, as plain AIFF writes it, means uncompressed PCM.
            const auto compression = length > 18 ? readId (in) : fourCC ("NONE");
            const auto isAnyOf = [compression] (const auto&... ids) { return ((compression == fourCC (ids)) || ...); };
            const auto containerBits = getContainerBits (bits);

            if (! isChannelCount (coding.channels))
                return {};

            // The PCM codes take whole-byte containers; e.g. 20-bit stereo gives containerBits 24,
            // 6 bytes per frame and declaredBits 20.
            if (isAnyOf ("NONE", "twos", "sowt") && containerBits > 0)
            {
                common.bytesPerFrame = (int) (coding.channels * containerBits / 8);
                common.declaredBits = bits < containerBits ? bits : 0;
            }
            else if ((isAnyOf ("fl32", "FL32") && bits == 32) || (isAnyOf ("fl64", "FL64") && bits == 64))
            {
                common.bytesPerFrame = (int) (coding.channels * bits / 8);
                // 32-bit float is left to the framework's reader; only 64-bit float is marked for
                // the application to decode.
                coding.kind = bits == 64 ? SoundCoding::float64 : SoundCoding::framework;
            }
            else if (isAnyOf ("ulaw", "ULAW", "alaw", "ALAW") && (bits == 8 || bits == 16))
            {
                // The sample size is 16 (what the codes decode to) as often as 8.
                common.bytesPerFrame = (int) coding.channels;
                coding.kind = isAnyOf ("ulaw", "ULAW") ? SoundCoding::muLaw : SoundCoding::aLaw;
            }

            // Any other compression or depth leaves bytesPerFrame at 0, which screen refuses.
            return common;
        }

        /** False when the entries of a MARK or COMT chunk run out of the chunk. */
        bool hasSoundEntries (juce::InputStream& in, uint32 id, int64 body, uint32 length)
        {
            const auto isMarkers = id == fourCC ("MARK");
            // The entry count is 16-bit unsigned; each entry's fixed part is checked against end
            // before its text length is read.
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

                // Seeks straight to the length field at the end of the fixed part: the marker's
                // count byte or the comment's 16-bit size.
                in.setPosition (pos + fixed - (isMarkers ? 1 : 2));
                const auto textLength = isMarkers ? (int64) (uint8) in.readByte() : (int64) (juce::uint16) in.readShortBigEndian();
                // A marker with a 5-byte name takes 7 + 5 + 0 = 12 bytes and one with a 4-byte
                // name 7 + 4 + 1 = 12, since count byte plus text is padded to even; a comment
                // with 3 bytes of text takes 8 + 3 + 1 = 12.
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
            const auto isStreamed = formSize == 0;       // sizes unset: the sound runs to the end
            // formEnd counts the 8 bytes of the FORM id and size themselves.
            const auto formEnd = isStreamed ? size : 8 + (int64) formSize;
            const auto kind = readId (in);

            if (kind != fourCC ("AIFF") && kind != fourCC ("AIFC"))
                return {};

            Common common;
            int64 dataStart = -1, dataEnd = 0, end = size, commonBody = 0;
            std::vector<Patch> patches;
            TagSet tags;

            // Patches the FORM size field to the file size less its 8-byte header.
            if (isStreamed)
                patches.push_back (makePatch (4, size - 8, true));

            // A chunk is read only while its whole 8-byte header fits within both the FORM and the
            // file.
            for (int64 pos = 12; pos + 8 <= juce::jmin (formEnd, size);)
            {
                in.setPosition (pos);
                const auto id = readId (in);
                auto length = (uint32) in.readIntBigEndian();
                const auto body = pos + 8;

                if (id == fourCC ("SSND") && isStreamed && length == 0)
                {
                    // A streamed SSND of length 0 is taken to run to the file's end, capped at the
                    // largest 32-bit size, and its length field is patched to match.
                    length = (uint32) juce::jmin ((int64) std::numeric_limits<uint32>::max(), size - body);
                    patches.push_back (makePatch (pos + 4, length, true));
                }

                const auto chunkEnd = body + length;

                if (id == fourCC ("SSND"))
                {
                    const auto offset = (int64) in.readIntBigEndian();
                    // Sound starts after the chunk's 8-byte offset and block-size fields plus the
                    // declared offset; e.g. body 100 and offset 0 put the data at 108.
                    dataStart = body + 8 + offset;
                    dataEnd = juce::jmin (chunkEnd, size);

                    if (length < 8 || offset < 0 || dataStart > dataEnd)
                        return {};

                    if (chunkEnd > size)
                        break; // truncated: the sound runs to the end of the file
                }
                else if (chunkEnd > size)
                {
                    // A chunk cut short before any SSND leaves no sound, so the file is refused;
                    // after SSND, the reader is shown bytes only up to where the cut chunk starts.
                    if (dataStart < 0)
                        return {};

                    end = pos;
                    break;
                }
                else if (id == fourCC ("COMM"))
                {
                    // A COMM whose layout readCommon cannot use refuses the file; commonBody is
                    // kept for the patches made after the walk.
                    if ((common = readCommon (in, length)).bytesPerFrame == 0)
                        return {};

                    commonBody = body;
                }
                else if (id == fourCC ("MARK") || id == fourCC ("COMT"))
                {
                    // Marker and comment chunks must stay under smallChunkLimit and hold whole
                    // entries.
                    if (length > smallChunkLimit || ! hasSoundEntries (in, id, body, length))
                        return {};
                }
                else if ((id == fourCC ("INST") || id == fourCC ("cate")) && length > smallChunkLimit)
                {
                    return {};
                }
                else if (id == fourCC ("ID3 "))
                {
                    if (! readId3v2Tag (in, body, chunkEnd, tags))
                        tags.markUnreadable();
                }
                else if (id == fourCC ("NAME") || id == fourCC ("AUTH") || id == fourCC ("ANNO"))
                {
                    // fourCC packs the first character into the low byte, so shifting out in this
                    // order restores the chunk's name, e.g. NAME.
                    const char key[] = { (char) id, (char) (id >> 8), (char) (id >> 16), (char) (id >> 24) };
                    TagMapping::add (tags, TagMapping::Scheme::aiff, juce::String (key, 4), readChunkText (in, body, length));
                }

                // Chunks are padded to even length, so an odd chunkEnd skips one pad byte.
                pos = chunkEnd + (chunkEnd & 1);
            }

            if (common.bytesPerFrame == 0 || dataStart < 0)
                return {};

            // A frame count left unset (0), by a streaming writer or a recorder that
            // stopped, is read as what the sound data holds.
            const auto dataFrames = (dataEnd - dataStart) / common.bytesPerFrame;
            // A count above what the data holds is cut to the whole frames present: 1000 bytes at
            // 6 bytes per frame give 166, so a COMM claiming 200 is read as 166.
            const auto frames = common.frames > 0 ? juce::jmin (common.frames, dataFrames) : dataFrames;

            if (frames == 0 && dataEnd > dataStart)
                return {}; // sound that no whole frame of can be decoded

            if (common.frames == 0)
                patches.push_back (makePatch (commonBody + 2, juce::jmin (frames, (int64) std::numeric_limits<int>::max()), true));

            if (common.declaredBits > 0)
                patches.push_back (makeShortPatch (commonBody + 6, getContainerBits (common.declaredBits), true));

            // The reader is shown bytes from the start to end, the file size unless a chunk cut
            // short after the sound set it lower.
            auto container = accept (0, end, frames);
            container.patches = patches;
            container.declaredBits = common.declaredBits;
            container.coding = common.coding;
            container.coding.dataStart = dataStart;
            container.tags = std::move (tags);
            return container;
        }
    }
}
