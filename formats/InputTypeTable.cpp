/*
 * Builds the table of input types once, in type-code order. Each row pairs a Type column name, its
 * extensions and its MIME types with a factory for its reading format, the screening walk of its
 * container, and which of its files go to the decoding helper instead. The rows never change after
 * the first call, so callers may keep the reference they get.
 */
#include "formats/InputTypeTable.h"
#include "formats/InputType.h"
#include "audioformats/FlacFormat.h"
#include "containers/ContainerWalk.h"
#include "audioformats/Mpg123Format.h"

namespace
{
    // Instantiated once per row type, so each row's makeFormat is a plain function pointer that
    // makes a new format object on each call.
    template <typename Format>
    std::unique_ptr<juce::AudioFormat> make()
    {
        return std::make_unique<Format>();
    }
}

const std::vector<InputTypeTable::Row>& InputTypeTable::getRows()
{
    // Built on the first call and kept for the program's life. The row order must match InputType:
    // WAV 0, AIFF 1, FLAC 2, MP3 3, OGG 4, then the decoding helper's row 5. Only the OGG row sets
    // forDecoderWhenListed. The last row has no format and no walk, and it hands every file to the
    // helper.
    static const std::vector<Row> rows {
        { "WAV", ".wav .bwf", "audio/x-wav audio/wav audio/vnd.wave", make<juce::WavAudioFormat>, ContainerWalk::Wav::screen, true, nullptr },
        { "AIFF", ".aiff .aif", "audio/x-aiff audio/aiff", make<juce::AiffAudioFormat>, ContainerWalk::Aiff::screen, true, nullptr },
        { "FLAC", ".flac", "audio/flac audio/x-flac", make<FlacFormat>, ContainerWalk::Flac::screen, false, nullptr },
        { "MP3", ".mp3", "audio/mpeg audio/mp3 audio/x-mp3 audio/x-mpeg audio/x-mpg", make<Mpg123Format>, ContainerWalk::Mp3::screen, false, nullptr },
        { "OGG", ".ogg", "audio/ogg audio/x-ogg audio/vorbis audio/x-vorbis audio/x-vorbis+ogg application/ogg application/x-ogg", make<juce::OggVorbisAudioFormat>, ContainerWalk::Ogg::screen, false, ContainerWalk::Ogg::isForDecoder, ContainerWalk::Ogg::holdsOpusOrFlac },
        { "", ".m4a .m4b .aac .opus .oga .webm .weba .mka .wma .wv .caf .ac3 .amr .mp4 .m4v .mov .mkv .3gp",
          "audio/mp4 audio/x-m4a audio/m4a audio/aac audio/x-aac audio/x-hx-aac-adts audio/opus audio/x-opus+ogg audio/webm "
          "audio/x-matroska audio/x-ms-wma audio/x-wavpack audio/x-caf audio/ac3 audio/vnd.dolby.dd-raw audio/AMR audio/amr "
          "video/mp4 video/x-m4v video/quicktime video/x-matroska video/webm video/3gpp",
          nullptr, nullptr, false, InputScreen::everyFile },
    };

    return rows;
}
