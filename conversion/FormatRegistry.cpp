#include "conversion/FormatRegistry.h"

#include <unistd.h>
#include "output/FlacFormat.h"
#include "output/LameFormat.h"
#include "screening/InputType.h"
#include "screening/Mpg123Format.h"

juce::File FormatRegistry::findLameEncoder()
{
    return findLameEncoder (juce::File (lameEncoderPath), juce::SystemStats::getEnvironmentVariable ("PATH", {}));
}

juce::File FormatRegistry::findLameEncoder (const juce::File& preferred, const juce::String& searchPath)
{
    if (preferred.existsAsFile())
        return preferred;

    for (const auto& folder : juce::StringArray::fromTokens (searchPath, ":", {}))
    {
        // Relative entries would make the encoder depend on the working folder.
        if (! juce::File::isAbsolutePath (folder))
            continue;

        const auto candidate = juce::File (folder).getChildFile ("lame");

        if (candidate.existsAsFile() && access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }

    return preferred;
}

FormatRegistry::FormatRegistry (const juce::File& lameEncoder)
{
    flacFormat = std::make_unique<FlacFormat>();
    wavFormat = std::make_unique<juce::WavAudioFormat>();
    aiffFormat = std::make_unique<juce::AiffAudioFormat>();
    oggFormat = std::make_unique<juce::OggVorbisAudioFormat>();
    mp3Format = std::make_unique<Mpg123Format>();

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
        lameFormat = std::make_unique<LameFormat> (lameEncoder);
}

FormatRegistry::~FormatRegistry() = default;

juce::AudioFormat* FormatRegistry::getReadingFormat (int type) const
{
    switch (type)
    {
        case InputType::wav:  return wavFormat.get();
        case InputType::aiff: return aiffFormat.get();
        case InputType::flac: return flacFormat.get();
        case InputType::mp3:  return mp3Format.get();
        case InputType::ogg:  return oggFormat.get();
        default:              return nullptr;
    }
}

juce::StringArray FormatRegistry::getMimeTypes (int type)
{
    // Besides the names shared-mime-info gives each extension, the aliases other
    // programs still hand over, so that "Open with" is offered for them too.
    switch (type)
    {
        case InputType::wav:  return { "audio/x-wav", "audio/wav", "audio/vnd.wave" };
        case InputType::aiff: return { "audio/x-aiff", "audio/aiff" };
        case InputType::flac: return { "audio/flac", "audio/x-flac" };
        case InputType::mp3:  return { "audio/mpeg", "audio/mp3", "audio/x-mp3", "audio/x-mpeg", "audio/x-mpg" };
        case InputType::ogg:  return { "audio/ogg", "audio/x-ogg", "audio/vorbis", "audio/x-vorbis", "audio/x-vorbis+ogg",
                                       "application/ogg", "application/x-ogg" };
        default:              return {};
    }
}

int FormatRegistry::getTypeForExtension (const juce::String& extension) const
{
    const juce::StringArray* lists[] = { &wavExtensions, &aiffExtensions, &flacExtensions, &mp3Extensions, &oggExtensions };
    static_assert (std::size (lists) == InputType::count);

    for (int type = 0; type < (int) std::size (lists); ++type)
        if (lists[type]->contains (extension, true))
            return type;

    return InputType::unknown;
}

int FormatRegistry::getTypeOf (const juce::File& file) const
{
    const auto name = file.getFileName();
    const auto dot = name.lastIndexOfChar ('.');
    return dot > 0 ? getTypeForExtension (name.substring (dot)) : InputType::unknown;
}

bool FormatRegistry::acceptsPath (const juce::File& path) const
{
    return getTypeOf (path) != InputType::unknown || path.isDirectory();
}
