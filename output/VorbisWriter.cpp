/*
 * Encodes to Ogg Vorbis through libvorbisenc. The constructor sets up the encoder, puts the tags
 * and picture into the comment header, and writes the three header packets onto the stream. Each
 * write converts samples to floats, then drains finished blocks into packets and pages on the
 * output. The destructor ends the stream and writes the last pages. ok records whether setup
 * succeeded. written turns false for good once any page fails to reach the stream.
 */
#include "output/VorbisWriter.h"
#include "output/TagFields.h"

#include <taglib/flacpicture.h>

namespace
{
    /** The picture as Vorbis comments carry it: the FLAC PICTURE block's body, in base64. */
    juce::String encodePicture (const TagPicture& picture)
    {
        TagLib::FLAC::Picture block;
        block.setType ((TagLib::FLAC::Picture::Type) picture.pictureType);
        block.setMimeType (TagLib::String (picture.mimeType.toRawUTF8(), TagLib::String::UTF8));
        block.setDescription (TagLib::String (picture.description.toRawUTF8(), TagLib::String::UTF8));
        block.setData (TagLib::ByteVector ((const char*) picture.data.getData(), (unsigned int) picture.data.getSize()));
        // render gives the block's body without the FLAC block header; that body is what gets
        // base64-encoded.
        const auto base64 = block.render().toBase64();
        return juce::String (base64.data(), base64.size());
    }
}

VorbisWriter::VorbisWriter (juce::OutputStream* destination, double rate, unsigned int channels, unsigned int bits,
                            int qualityOptionIndex, const TagSet& tags)
    : juce::AudioFormatWriter (destination, "Ogg-Vorbis file", rate, channels, bits)
{
    vorbis_info_init (&info);

    // JUCE's quality options run from "64 kbps" to "500 kbps", each a tenth of
    // libvorbisenc's quality scale.
    if (vorbis_encode_init_vbr (&info, (long) channels, (long) rate, juce::jlimit (0.0f, 1.0f, (float) qualityOptionIndex * 0.1f)) != 0)
        return;

    vorbis_comment_init (&comments);
    addComments (tags);
    vorbis_analysis_init (&state, &info);
    vorbis_block_init (&state, &block);
    // Ogg identifies a logical stream by its serial number, so a random one is used.
    ogg_stream_init (&stream, juce::Random().nextInt());
    ok = true;
    writeHeaders();
}

VorbisWriter::~VorbisWriter()
{
    if (ok)
    {
        // No samples tell the encoder the sound has ended: it writes the last page.
        encode (0);
        ogg_stream_clear (&stream);
        vorbis_block_clear (&block);
        vorbis_dsp_clear (&state);
        vorbis_comment_clear (&comments);
        output->flush();
    }
    else
    {
        // Clearing output keeps the base destructor from deleting a stream that still belongs to
        // the caller after a failed setup.
        output = nullptr;
    }

    vorbis_info_clear (&info);
}

void VorbisWriter::addComments (const TagSet& tags)
{
    // Several values of a field become repeated comments under the same key.
    for (const auto& [key, value] : TagFields::of (tags, TagMapping::Scheme::vorbis))
        vorbis_comment_add_tag (&comments, key.toRawUTF8(), value.toRawUTF8());

    if (const auto& picture = tags.getPicture())
        vorbis_comment_add_tag (&comments, "METADATA_BLOCK_PICTURE", encodePicture (*picture).toRawUTF8());
}

void VorbisWriter::writeHeaders()
{
    ogg_packet identification, commentHeader, codebooks;
    vorbis_analysis_headerout (&state, &comments, &identification, &commentHeader, &codebooks);
    ogg_stream_packetin (&stream, &identification);
    ogg_stream_packetin (&stream, &commentHeader);
    ogg_stream_packetin (&stream, &codebooks);

    // The headers end their own pages, so the sound starts on a fresh one.
    while (ogg_stream_flush (&stream, &page) != 0)
        writePage();
}

bool VorbisWriter::write (const int** samplesToWrite, int numSamples)
{
    // A count of zero must not reach encode, because zero samples tell the encoder the sound has
    // ended.
    if (! ok || numSamples <= 0)
        return ok;

    // JUCE hands over samples left-aligned in 32 bits.
    constexpr auto gain = 1.0 / 0x80000000u;
    auto** buffer = vorbis_analysis_buffer (&state, numSamples);

    for (unsigned int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer[channel][i] = samplesToWrite[channel] != nullptr ? (float) (samplesToWrite[channel][i] * gain) : 0.0f;

    encode (numSamples);
    return written;
}

void VorbisWriter::encode (int numSamples)
{
    vorbis_analysis_wrote (&state, numSamples);

    while (vorbis_analysis_blockout (&state, &block) == 1)
    {
        vorbis_analysis (&block, nullptr);
        vorbis_bitrate_addblock (&block);

        // A block can yield no packet or several, depending on bitrate management.
        while (vorbis_bitrate_flushpacket (&state, &packet) != 0)
        {
            ogg_stream_packetin (&stream, &packet);

            // pageout emits only full pages; the header flush is what forces partial ones out.
            while (ogg_stream_pageout (&stream, &page) != 0)
                writePage();
        }
    }
}

void VorbisWriter::writePage()
{
    // If the header write fails, the body is not written. Keeping the old value last makes one
    // failure stick.
    written = output->write (page.header, (size_t) page.header_len) && output->write (page.body, (size_t) page.body_len) && written;
}
