#include "containers/ContainerWalk.h"
#include "tags/VorbisComment.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <numeric>
#include <optional>

namespace ContainerWalk
{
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

            /** libvorbisfile never frees the set-up it has read of a link whose
                three header packets stop short (its identification alone, say):
                such a link is refused, wherever it is in the chain.
            */
            bool hasAllHeaders() const { return headers == 3; }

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

        /** The first link's comments, as libvorbis read them from its comment header. */
        TagSet readComments (const vorbis_comment& comment)
        {
            TagSet tags;

            for (int i = 0; i < comment.comments && ! tags.isUnreadable(); ++i)
                VorbisComment::addEntry (tags, reinterpret_cast<const uint8*> (comment.user_comments[i]), (size_t) comment.comment_lengths[i]);

            return tags;
        }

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
            TagSet tags;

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
                    if (link != nullptr && ! link->hasAllHeaders())
                        break;

                    link = std::make_unique<Link> (ogg_page_serialno (&page));
                    ++links;
                }

                // A page of another stream interleaved with this one is not followed.
                readable = link != nullptr && ogg_page_serialno (&page) == link->stream.serialno
                        && ogg_stream_pagein (&link->stream, &page) == 0;

                for (ogg_packet packet; readable && ogg_stream_packetout (&link->stream, &packet) > 0;)
                {
                    const auto hadHeaders = link->hasAllHeaders();
                    readable = link->addPacket (packet, frames);

                    if (readable && ! hadHeaders && link->hasAllHeaders())
                    {
                        readable = channels == 0 || (link->info.channels == channels && link->info.rate == rate);

                        if (channels == 0)
                            tags = readComments (link->comment);

                        channels = link->info.channels;
                        rate = link->info.rate;
                    }
                }
            }

            // The decoder may trim up to a block from the end of each link, as its
            // last granule position says; a reader claiming much less was misled.
            ogg_sync_clear (&sync);
            const auto margin = link != nullptr ? (int64) vorbis_info_blocksize (&link->info, 1) * links : 0;
            readable = readable && link != nullptr && link->hasAllHeaders();
            link.reset();

            if (! readable || channels == 0)
                return {};

            auto container = accept (0, in.getTotalLength(), frames, margin);
            container.tags = std::move (tags);
            return container;
        }

        namespace
        {
            constexpr int pageHeaderBytes = 27;

            /** Whether the pages from the stream's position to its end all belong
                to one logical stream, hopping from page header to page header
                without reading the packets. A chained file has a stream after
                another; bytes that are not a page (a hole, junk, a page cut short
                by the end) answer false as well.
            */
            bool holdsOneStream (juce::InputStream& in)
            {
                uint8 page[pageHeaderBytes + 255];
                const auto end = in.getTotalLength();
                std::optional<uint32> serial;

                while (in.getPosition() < end)
                {
                    if (in.read (page, pageHeaderBytes) != pageHeaderBytes || std::memcmp (page, "OggS", 4) != 0)
                        return false;

                    const auto pageSerial = juce::ByteOrder::littleEndianInt (page + 14);
                    const auto segments = page[pageHeaderBytes - 1];

                    if ((serial.has_value() && (pageSerial != *serial || (page[5] & 2) != 0))
                        || in.read (page + pageHeaderBytes, segments) != segments)
                        return false;

                    serial = pageSerial;
                    const auto body = std::accumulate (page + pageHeaderBytes, page + pageHeaderBytes + segments, (int64) 0);

                    if (in.getPosition() + body > end)
                        return false;

                    in.setPosition (in.getPosition() + body);
                }

                return serial.has_value();
            }
        }

        namespace
        {
            enum class FirstPacket
            {
                opusOrFlac,
                vorbis,
                other
            };

            /** What the first packet of the stream at the start holds. */
            FirstPacket readFirstPacket (juce::InputStream& in)
            {
                // A page's fixed header, its segment table, then the first packet's start.
                uint8 page[pageHeaderBytes + 255 + 8];

                if (in.read (page, pageHeaderBytes) != pageHeaderBytes || std::memcmp (page, "OggS", 4) != 0)
                    return FirstPacket::other;

                const auto segments = page[pageHeaderBytes - 1];
                auto* packet = page + pageHeaderBytes + segments;

                if (in.read (page + pageHeaderBytes, segments + 8) != segments + 8)
                    return FirstPacket::other;

                if (std::memcmp (packet, "OpusHead", 8) == 0 || std::memcmp (packet, "\x7f"
                                                                                     "FLAC",
                                                                             5)
                                                                    == 0)
                    return FirstPacket::opusOrFlac;

                return std::memcmp (packet, "\x01vorbis", 7) == 0 ? FirstPacket::vorbis : FirstPacket::other;
            }
        }

        bool holdsOpusOrFlac (juce::InputStream& in)
        {
            return readFirstPacket (in) == FirstPacket::opusOrFlac;
        }

        bool isForDecoder (juce::InputStream& in)
        {
            const auto start = in.getPosition();
            const auto first = readFirstPacket (in);
            return first == FirstPacket::opusOrFlac || (first == FirstPacket::vorbis && in.setPosition (start) && holdsOneStream (in));
        }
    }
}
