#include "conversion/Converter.h"
#include "files/FilesModel.h"

Converter::Converter (const juce::File& lameEncoder)
{
    flacFormat = std::make_unique<juce::FlacAudioFormat>();
    wavFormat = std::make_unique<juce::WavAudioFormat>();
    aiffFormat = std::make_unique<juce::AiffAudioFormat>();
    oggFormat = std::make_unique<juce::OggVorbisAudioFormat>();
    mp3Format = std::make_unique<juce::MP3AudioFormat>();

    for (auto [format, extensions] : { std::pair<juce::AudioFormat*, juce::StringArray*> { flacFormat.get(), &flacExtensions },
                                                                                        { wavFormat.get(), &wavExtensions },
                                                                                        { aiffFormat.get(), &aiffExtensions },
                                                                                        { oggFormat.get(), &oggExtensions },
                                                                                        { mp3Format.get(), &mp3Extensions } })
    {
        *extensions = format->getFileExtensions();
        allExtensions.addArray (*extensions);
    }

    if (lameEncoder.exists())
        lameFormat = std::make_unique<juce::LAMEEncoderAudioFormat> (lameEncoder);

    buffer.setSize (2, 65536);
}

Converter::~Converter()
{
    convertThread.removeAllClients();

    if (convertThread.isThreadRunning())
        convertThread.stopThread (5000);

    reader = nullptr;
    writer = nullptr;
}

juce::AudioFormat* Converter::getReadingFormat (int type) const
{
    switch (type)
    {
        case 0:  return wavFormat.get();
        case 1:  return aiffFormat.get();
        case 2:  return flacFormat.get();
        case 3:  return mp3Format.get();
        case 4:  return oggFormat.get();
        default: return nullptr;
    }
}

int Converter::getTypeForExtension (const juce::String& extension) const
{
    const juce::StringArray* lists[] = { &wavExtensions, &aiffExtensions, &flacExtensions, &mp3Extensions, &oggExtensions };

    for (int type = 0; type < (int) std::size (lists); ++type)
        if (lists[type]->contains (extension))
            return type;

    return -1;
}

int Converter::useTimeSlice()
{
    converting = false;
    return -1;
}
