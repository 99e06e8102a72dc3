/*
 * Screens a RIFF or RF64 WAVE file for the reader. It walks the chunks, reads the fmt chunk into a
 * Format, counts the whole frames of the data chunk, gathers INFO and ID3 tags, and refuses
 * layouts that JUCE's reader would mishandle. readFormat hands each format tag to readPcm,
 * readFloat, readG711 or the ADPCM readers, and each of these returns an empty Format (blockBytes
 * 0) to refuse. countFrames turns the data bytes into frames using that Format and any fact chunk.
 * screen also records patches for the size fields of a streamed file and for a short bits field,
 * and reorders the file's pieces when fmt follows data.
 */
#include "containers/ContainerWalk.h"
#include "readers/ImaAdpcmReader.h"
#include "readers/MsAdpcmReader.h"
#include "tags/TagMapping.h"
#include "tags/TagText.h"

namespace ContainerWalk
{
    namespace Wav
    {
        /** The most bytes JUCE's reader may load into memory for a chunk. */
        uint32 getMemoryLimit (uint32 id)
        {
            // These chunks are limited to smallChunkLimit bytes; a longer one makes screen refuse
            // the file.
            for (auto small : { fourCC ("smpl"), fourCC ("cue "), fourCC ("inst"), fourCC ("INST"), fourCC ("acid") })
                if (id == small)
                    return smallChunkLimit;

            // These chunks may hold text, so they get the larger textChunkLimit.
            for (auto text : { fourCC ("bext"), fourCC ("axml"), fourCC ("iXML"), fourCC ("Trkn"), fourCC ("LIST") })
                if (id == text)
                    return textChunkLimit;

            // Any other chunk has no limit here, so only the file's end can cut it short in
            // screen.
            return std::numeric_limits<uint32>::max();
        }

        namespace Tag
        {
            // The format tags a fmt chunk may give; the extensible tag's sub-format GUID carries
            // one of the others in its first two bytes.
            constexpr juce::uint16 pcm = 1, msAdpcm = 2, ieeeFloat = 3, aLaw = 6, muLaw = 7, imaAdpcm = 0x11, extensible = 0xfffe;
        }

        /** What a fmt chunk holds, if the application can read it. */
        struct Format
        {
            int blockBytes = 0; // a frame's bytes, or an ADPCM block's; 0 when unreadable
            int framesPerBlock = 1;
            unsigned int declaredBits = 0;  // a PCM depth below its container's, or 0
            unsigned int containerBits = 0; // the container's, when the bits field says less
            SoundCoding coding;
        };

        // validBits counts only when it is from 8 up to, but not including, bits; otherwise bits
        // stands as the declared depth.
        Format readPcm (Format format, unsigned int bits, unsigned int validBits, int blockAlign)
        {
            const auto containerBits = getContainerBits (bits);
            const auto declared = validBits >= 8 && validBits < bits ? validBits : bits;

            // blockAlign must be exactly one frame of whole containers: two channels in 3-byte
            // containers need 6.
            if (containerBits == 0 || blockAlign != (int) (format.coding.channels * containerBits / 8))
                return {};

            format.blockBytes = blockAlign;
            // declaredBits is set only when the depth is below the container's; containerBits only
            // when the bits field is below it, and screen then patches the fmt chunk's bits field
            // with it.
            format.declaredBits = declared < containerBits ? declared : 0;
            format.containerBits = bits < containerBits ? containerBits : 0;
            return format;
        }

        // Only 32- and 64-bit floats are taken; two channels of 64-bit need a blockAlign of 16.
        Format readFloat (Format format, unsigned int bits, int blockAlign)
        {
            if ((bits != 32 && bits != 64) || blockAlign != (int) (format.coding.channels * bits / 8))
                return {};

            format.blockBytes = blockAlign;
            // 32-bit float is left to the framework's own reader; only 64-bit is marked as
            // float64.
            format.coding.kind = bits == 64 ? SoundCoding::float64 : SoundCoding::framework;
            return format;
        }

        // G.711 has one byte per sample, so blockAlign must equal the channel count.
        Format readG711 (Format format, SoundCoding::Kind kind, unsigned int bits, int blockAlign)
        {
            if (bits != 8 || blockAlign != (int) format.coding.channels)
                return {};

            format.blockBytes = blockAlign;
            format.coding.kind = kind;
            return format;
        }

        /** An ADPCM layout, if its blocks hold at least their headers and the frames
            each is said to code (0, or a missing field: as many as it holds).
        */
        Format readAdpcm (Format format, SoundCoding::Kind kind, unsigned int bits, int blockAlign, int framesPerBlock)
        {
            const auto channels = format.coding.channels;
            // mostFrames is how many frames the reader can get from one block of blockAlign bytes.
            const auto mostFrames = kind == SoundCoding::imaAdpcm ? ImaAdpcmReader::getFramesIn (blockAlign, channels)
                                                                  : MsAdpcmReader::getFramesIn (blockAlign, channels);
            const auto fewestFrames = kind == SoundCoding::imaAdpcm ? 1 : 2; // those in the block's header

            // The block must hold its header's frames, and a declared count must lie between that
            // and mostFrames.
            if (bits != 4 || mostFrames < fewestFrames || framesPerBlock > mostFrames || (framesPerBlock != 0 && framesPerBlock < fewestFrames))
                return {};

            format.blockBytes = blockAlign;
            // A count of 0 means the block is taken as full, coding as many frames as it can hold.
            format.framesPerBlock = framesPerBlock != 0 ? framesPerBlock : mostFrames;
            format.coding.kind = kind;
            // The layout is also copied into the coding, where the reader takes it from.
            format.coding.blockBytes = blockAlign;
            format.coding.framesPerBlock = format.framesPerBlock;
            return format;
        }

        /** MS ADPCM's extra fields: the frames per block, and a coefficient table of 7 to 256 pairs within the chunk. */
        Format readMsAdpcm (juce::InputStream& in, Format format, unsigned int bits, int blockAlign, uint32 extraBytes)
        {
            // The frames-per-block and coefficient-count fields need 4 bytes.
            if (extraBytes < 4)
                return {};

            const auto framesPerBlock = (int) (juce::uint16) in.readShort();
            const auto count = (uint32) (juce::uint16) in.readShort();

            // Each pair is two 16-bit values, so 7 pairs need at least 32 extra bytes.
            if (count < 7 || count > 256 || extraBytes < 4 + 4 * count)
                return {};

            for (uint32 i = 0; i < count; ++i)
            {
                // The first value is read into its own variable so that the two reads happen in
                // file order; the order of function arguments is unspecified.
                const auto first = (int) in.readShort();
                format.coding.coefficients.emplace_back (first, (int) in.readShort());
            }

            return readAdpcm (format, SoundCoding::msAdpcm, bits, blockAlign, framesPerBlock);
        }

        Format readFormat (juce::InputStream& in, uint32 length)
        {
            // 16 bytes are the fixed fields every fmt chunk holds.
            if (length < 16)
                return {};

            Format format;
            auto tag = (juce::uint16) in.readShort();
            format.coding.channels = (unsigned int) (juce::uint16) in.readShort();
            format.coding.rate = (double) (uint32) in.readInt();
            in.skipNextBytes (4); // the bytes per second
            const auto blockAlign = (int) (juce::uint16) in.readShort();
            const auto bits = (unsigned int) (juce::uint16) in.readShort();

            // The fields that follow, as far as the chunk holds them.
            const auto extraBytes = length >= 18 ? juce::jmin ((uint32) (juce::uint16) in.readShort(), length - 18) : 0u;
            unsigned int validBits = 0;

            if (! isChannelCount (format.coding.channels))
                return {};

            if (tag == Tag::extensible)
            {
                // The valid bits, the channel mask, then the sub-format GUID: its format
                // tag, then the fixed KSDATAFORMAT tail.
                static constexpr uint8 guidTail[] = { 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
                uint8 guid[16] = {};

                // 40 bytes are the 18 fixed ones plus the 22 of the extensible fields.
                if (length < 40)
                    return {};

                validBits = (unsigned int) (juce::uint16) in.readShort();
                in.skipNextBytes (4);
                in.read (guid, sizeof (guid));
                // The sub-format's tag replaces the extensible tag; only PCM, float and the two
                // G.711 tags are accepted this way, never ADPCM.
                tag = juce::ByteOrder::littleEndianShort (guid);

                if (std::memcmp (guid + 2, guidTail, sizeof (guidTail)) != 0
                    || (tag != Tag::pcm && tag != Tag::ieeeFloat && tag != Tag::aLaw && tag != Tag::muLaw))
                    return {};
            }

            switch (tag)
            {
                case Tag::pcm: return readPcm (format, bits, validBits, blockAlign);
                case Tag::ieeeFloat: return readFloat (format, bits, blockAlign);
                case Tag::muLaw: return readG711 (format, SoundCoding::muLaw, bits, blockAlign);
                case Tag::aLaw: return readG711 (format, SoundCoding::aLaw, bits, blockAlign);
                // IMA ADPCM's frames per block come from the first two extra bytes, else 0 for as
                // many as fit.
                case Tag::imaAdpcm: return readAdpcm (format, SoundCoding::imaAdpcm, bits, blockAlign,
                                                      extraBytes >= 2 ? (int) (juce::uint16) in.readShort() : 0);
                case Tag::msAdpcm: return readMsAdpcm (in, format, bits, blockAlign, extraBytes);
                default: return {};
            }
        }

        /** The frames the sound data holds whole; an ADPCM block cut short still gives those it holds. */
        int64 countFrames (const Format& format, int64 dataBytes, int64 factFrames)
        {
            const auto& coding = format.coding;
            // blockBytes is never 0 here, because screen refuses such a format first; for
            // non-ADPCM data a block is one frame, and a partial frame at the end is dropped.
            const auto blocks = dataBytes / format.blockBytes;
            const auto rest = (int) (dataBytes % format.blockBytes);
            const auto isAdpcm = coding.kind == SoundCoding::imaAdpcm || coding.kind == SoundCoding::msAdpcm;

            if (! isAdpcm)
                return blocks;

            const auto inRest = coding.kind == SoundCoding::imaAdpcm ? ImaAdpcmReader::getFramesIn (rest, coding.channels)
                                                                     : MsAdpcmReader::getFramesIn (rest, coding.channels);
            // For example, 505 frames per block, 3 blocks and a remainder that codes 100 frames
            // give 1615 frames.
            const auto frames = blocks * format.framesPerBlock + juce::jmin (inRest, format.framesPerBlock);

            // The fact chunk holds the true length, the last block being padded out to
            // whole; a length outside that last block is not true.
            return factFrames > 0 && factFrames > frames - format.framesPerBlock && factFrames < frames ? factFrames : frames;
        }

        /** False for a cue-label list JUCE would read past: a part running out of
            the list, or shorter than its fixed fields (JUCE then reads the rest of
            the file as its text).
        */
        bool hasSoundLabels (juce::InputStream& in, int64 body, uint32 length)
        {
            // The stream is at the body, where screen left it after the chunk header; a LIST that
            // is not adtl has no labels to check.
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
                // ltxt parts need 20 bytes of fixed fields, labl and note need 4, and any other
                // part needs none.
                const auto minimum = id == fourCC ("ltxt") ? 20u : (id == fourCC ("labl") || id == fourCC ("note") ? 4u : 0u);

                if (partLength < minimum || pos + 8 + partLength > bodyEnd)
                    return false;

                // Each part is padded to an even length.
                pos += 8 + partLength + (partLength & 1);
            }

            return true;
        }

        /** The fields of a LIST chunk of type INFO; a part running out of the list marks the tags unreadable. */
        void readInfo (juce::InputStream& in, int64 body, uint32 length, TagSet& tags)
        {
            // hasSoundLabels moved the stream, so readInfo seeks back to the body.
            in.setPosition (body);

            if (length < 4 || readId (in) != fourCC ("INFO"))
                return;

            const auto bodyEnd = body + length;

            // A fragment under 8 bytes at the end of the list is ignored rather than marked.
            for (auto pos = body + 4; pos + 8 <= bodyEnd;)
            {
                in.setPosition (pos);
                uint8 id[4] = {};
                in.read (id, 4);
                const auto partLength = (uint32) in.readInt();

                if (pos + 8 + partLength > bodyEnd)
                {
                    tags.markUnreadable();
                    return;
                }

                // The part's id is decoded as text of undeclared encoding, and its body is read as
                // the value.
                TagMapping::add (tags, TagMapping::Scheme::riffInfo, TagText::decodeUndeclared (id, 4), readChunkText (in, pos + 8, partLength));
                pos += 8 + partLength + (partLength & 1);
            }
        }

        Container screen (juce::InputStream& in)
        {
            const auto size = in.getTotalLength();
            const auto riff = readId (in);
            const auto riffSize = (uint32) in.readInt();
            const auto isRF64 = riff == fourCC ("RF64");
            // A RIFF size of 0 is taken to mean a streamed file; RF64 keeps its sizes in ds64
            // instead.
            const auto isStreamed = riffSize == 0 && ! isRF64; // sizes unset: the data runs to the end
            // The RIFF size leaves out the 8 bytes of the id and the size field itself.
            auto riffEnd = isStreamed ? size : (int64) riffSize + 8;
            int64 pos = 12, rf64DataLength = 0;
            std::vector<Patch> patches;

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

                // ds64 gives the RIFF size as 64 bits, clamped to the file, and then the data
                // size.
                riffEnd = juce::jlimit ((int64) 0, size, in.readInt64()) + 8;
                rf64DataLength = in.readInt64();
                // The walk resumes after the 12-byte file header, the ds64 chunk's 8-byte header,
                // its body and any pad byte.
                pos = 20 + (int64) length + (length & 1);
            }

            Format format;
            int64 dataStart = -1, dataBytes = -1, end = size, factFrames = -1;
            int64 formatPos = 0, formatEnd = 0, formatBody = 0;
            TagSet tags;
            const auto firstChunk = pos;

            // The walk stops at whichever comes first, the RIFF end or the file end, and needs a
            // whole 8-byte chunk header.
            for (const auto walkEnd = juce::jmin (riffEnd, size); pos + 8 <= walkEnd;)
            {
                in.setPosition (pos);
                const auto id = readId (in);
                const auto length = (uint32) in.readInt();
                const auto body = pos + 8;
                auto declared = (int64) length;

                if (id == fourCC ("data"))
                {
                    // In RF64 the data chunk's size comes from ds64 whenever ds64 gives one.
                    if (isRF64 && rf64DataLength > 0)
                        declared = rf64DataLength;

                    // In a streamed file a data size of 0 means the sound runs to the end, so its
                    // size field is patched too.
                    if (isStreamed && declared == 0)
                    {
                        declared = size - body;
                        patches.push_back (makePatch (pos + 4, declared, false));
                    }

                    dataStart = body;
                    dataBytes = juce::jmin (declared, size - body);

                    // Nothing after a data chunk cut short is read, since the data takes the rest
                    // of the file.
                    if (declared > size - body)
                        break; // streamed or truncated: the sound runs to the end of the file
                }
                else if (declared > size - body)
                {
                    // A chunk cut short before any data chunk leaves nothing to play, so the file
                    // is refused.
                    if (dataBytes < 0)
                        return {};

                    end = pos; // the reader is not shown a chunk cut off by the end of the file
                    break;
                }
                else if (declared > getMemoryLimit (id)
                         || (id == fourCC ("fmt ") && (format = readFormat (in, length)).blockBytes == 0)
                         || (id == fourCC ("LIST") && ! hasSoundLabels (in, body, length)))
                {
                    return {};
                }
                else if (id == fourCC ("fmt "))
                {
                    formatPos = pos;
                    formatBody = body;
                    formatEnd = juce::jmin (size, body + declared + (declared & 1));
                }
                else if (id == fourCC ("fact") && length >= 4)
                {
                    // The first four bytes of fact give the frame count that countFrames checks.
                    factFrames = (uint32) in.readInt();
                }
                else if (id == fourCC ("LIST"))
                {
                    readInfo (in, body, length, tags);
                }
                else if ((id == fourCC ("id3 ") || id == fourCC ("ID3 ")) && ! readId3v2Tag (in, body, body + declared, tags))
                {
                    tags.markUnreadable();
                }

                // Moves past the body and its pad byte; a data chunk that was cut short already
                // ended the loop.
                pos = body + declared + (declared & 1);
            }

            // A file is accepted only with both a readable fmt chunk and a data chunk.
            if (format.blockBytes == 0 || dataBytes < 0)
                return {};

            const auto frames = countFrames (format, dataBytes, factFrames);

            if (frames == 0 && dataBytes > 0)
                return {}; // sound that no whole frame of can be decoded

            // The bits field lies 14 bytes into the fmt body, after the tag, channels, rate, bytes
            // per second and block align.
            if (format.containerBits > 0)
                patches.push_back (makeShortPatch (formatBody + 14, format.containerBits, false));

            auto container = accept (0, end, frames);
            container.patches = patches;
            container.declaredBits = format.declaredBits;
            container.coding = format.coding;
            container.coding.dataStart = dataStart;
            container.tags = std::move (tags);

            // When fmt comes after data and the framework reads the sound, the pieces show the
            // header, then the fmt chunk, then the chunks it followed, then the rest.
            if (formatPos > dataStart && format.coding.kind == SoundCoding::framework)
                container.pieces = { { 0, firstChunk }, { formatPos, formatEnd }, { firstChunk, formatPos }, { formatEnd, end } };

            return container;
        }
    }
}
