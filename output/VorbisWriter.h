#pragma once

#include "tags/TagSet.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vorbis/vorbisenc.h>

/** Writes Ogg Vorbis with the system's libvorbisenc, in variable bit rate at
    the quality JUCE's Ogg writer gives the same quality option (a tenth of
    the index), so the sound comes out as it did from that writer; unlike it,
    every tag goes into the comment header, the picture as a
    METADATA_BLOCK_PICTURE field.
*/
class VorbisWriter : public juce::AudioFormatWriter
{
public:
    VorbisWriter (juce::OutputStream* destination, double sampleRate, unsigned int numChannels, unsigned int bitsPerSample,
                  int qualityOptionIndex, const TagSet& tags);
    ~VorbisWriter() override;

    /** False when libvorbisenc refused the settings; the caller then still owns the stream. */
    bool isOk() const noexcept { return ok; }

    bool write (const int** samplesToWrite, int numSamples) override;

private:
    void addComments (const TagSet& tags);
    void writeHeaders();
    void encode (int numSamples);
    void writePage();

    vorbis_info info;
    vorbis_comment comments;
    vorbis_dsp_state state;
    vorbis_block block;
    ogg_stream_state stream;
    ogg_page page;
    ogg_packet packet;
    bool ok = false;     // the encoder was set up
    bool written = true; // and every page went to the stream

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorbisWriter)
};
