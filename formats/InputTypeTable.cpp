#include "formats/InputTypeTable.h"
#include "formats/InputType.h"
#include "output/FlacFormat.h"
#include "screening/ContainerWalk.h"
#include "screening/Mpg123Format.h"

namespace
{
    template <typename Format>
    std::unique_ptr<juce::AudioFormat> make()
    {
        return std::make_unique<Format>();
    }
}

const std::vector<InputTypeTable::Row>& InputTypeTable::getRows()
{
    static const std::vector<Row> rows {
        { "WAV", ".wav .bwf", "audio/x-wav audio/wav audio/vnd.wave", make<juce::WavAudioFormat>, ContainerWalk::Wav::screen, true },
        { "AIFF", ".aiff .aif", "audio/x-aiff audio/aiff", make<juce::AiffAudioFormat>, ContainerWalk::Aiff::screen, true },
        { "FLAC", ".flac", "audio/flac audio/x-flac", make<FlacFormat>, ContainerWalk::Flac::screen, false },
        { "MP3", ".mp3", "audio/mpeg audio/mp3 audio/x-mp3 audio/x-mpeg audio/x-mpg", make<Mpg123Format>, ContainerWalk::Mp3::screen, false },
        { "OGG", ".ogg", "audio/ogg audio/x-ogg audio/vorbis audio/x-vorbis audio/x-vorbis+ogg application/ogg application/x-ogg", make<juce::OggVorbisAudioFormat>, ContainerWalk::Ogg::screen, false },
    };

    return rows;
}
