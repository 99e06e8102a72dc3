/*
 * Screens an AIFF or AIFF-C stream before it is decoded: screen walks its chunks once from byte
 * 12, takes the frame size from COMM through readCommon, bounds the sound data from SSND, and
 * checks MARK and COMT entries through hasSoundEntries and the sizes of other small chunks. A
 * stream whose FORM size is 0 is taken as streamed, running to the file's end, and the zero sizes
 * it holds are recorded as patches with the values the walk derived. Anything it cannot bound
 * gives an empty Container.
 */
#include "screening/ContainerWalk.h"

namespace ContainerWalk
{
    namespace Aiff
    {
        /** The bytes per frame of a COMM chunk JUCE decodes exactly, or 0. */
        int readCommon (juce::InputStream& in, uint32 length)
        {
            // A plain AIFF COMM body is 18 bytes; an AIFF-C one adds a 4-byte compression id, so a
            // length of 19 to 21 cannot hold it and is refused.
            if (length < 18 || (length > 18 && length < 22))
                return 0;

            const auto channels = (unsigned int) (juce::uint16) in.readShortBigEndian();
            in.skipNextBytes (4); // the frame count, which the sound data bounds
            const auto bits = (unsigned int) (juce::uint16) in.readShortBigEndian();
            in.skipNextBytes (10); // the rate, checked on the reader
            // An 18-byte chunk has no compression field and counts as uncompressed; "twos" and
            // "sowt" count as PCM too, and "fl32" in either case as 32-bit float.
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

                // Seeks to the text size: the last fixed byte for a marker, the last two fixed
                // bytes for a comment.
                in.setPosition (pos + fixed - (isMarkers ? 1 : 2));
                const auto textLength = isMarkers ? (int64) (uint8) in.readByte() : (int64) (juce::uint16) in.readShortBigEndian();
                // A marker's count byte and text together come to an even size, so a 2-byte name
                // takes 7 + 2 + 1 = 10 bytes; a comment's text alone is padded, so 3 bytes of text
                // take 8 + 3 + 1 = 12.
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

            // The FORM size at byte 4 is set to cover the whole file, size - 8.
            if (isStreamed)
                patches.push_back (makePatch (4, size - 8, true));

            for (int64 pos = 12; pos + 8 <= juce::jmin (formEnd, size);)
            {
                in.setPosition (pos);
                const auto id = readId (in);
                auto length = (uint32) in.readIntBigEndian();
                const auto body = pos + 8;

                // A streamed SSND with no size takes the rest of the file, up to what 32 bits
                // hold.
                if (id == fourCC ("SSND") && isStreamed && length == 0)
                {
                    length = (uint32) juce::jmin ((int64) std::numeric_limits<uint32>::max(), size - body);
                    patches.push_back (makePatch (pos + 4, length, true));
                }

                const auto chunkEnd = body + length;

                if (id == fourCC ("SSND"))
                {
                    const auto offset = (int64) in.readIntBigEndian();
                    // The body starts with the offset and block size, 8 bytes in all, before the
                    // sound.
                    dataStart = body + 8 + offset;
                    dataEnd = juce::jmin (chunkEnd, size);

                    if (length < 8 || offset < 0 || dataStart > dataEnd)
                        return {};

                    if (chunkEnd > size)
                        break; // truncated: the sound runs to the end of the file
                }
                else if (chunkEnd > size)
                {
                    // A chunk cut short before the sound data is found leaves nothing to read; one
                    // cut short after it only ends the container at its own start.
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
}
