/*
 * Holds the audio formats the program reads and writes, and maps file names to input types by
 * their extensions. The constructor makes the built-in formats and copies each one's extensions
 * into its own list and into allExtensions. It adds the LAME format and the helper decoder only
 * when their files exist. getTypeOf takes the text from the last dot, getTypeForExtension finds
 * the list that holds it, and getReadingFormat turns that type back into a format.
 */
#include "conversion/FormatRegistry.h"

#include <unistd.h>
#include "output/FlacFormat.h"
#include "output/LameFormat.h"
#include "screening/DecoderFormat.h"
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

    // Folders are tried in PATH order, and the first absolute one holding an executable file named
    // lame wins; an empty entry is not absolute and is skipped.
    for (const auto& folder : juce::StringArray::fromTokens (searchPath, ":", {}))
    {
        // Relative entries would make the encoder depend on the working folder.
        if (! juce::File::isAbsolutePath (folder))
            continue;

        const auto candidate = juce::File (folder).getChildFile ("lame");

        if (candidate.existsAsFile() && access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }

    // When nothing is found, the preferred path is returned even though no file is there, so a
    // registry made with it creates no LAME format.
    return preferred;
}

juce::File FormatRegistry::findDecoder()
{
    // A decoder beside the executable takes precedence, and the installed path is returned whether
    // or not it exists.
    const auto besideProgram = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("qen-decoder");
    return besideProgram.existsAsFile() ? besideProgram : juce::File (installedDecoderPath);
}

FormatRegistry::FormatRegistry (const juce::File& lameEncoder, const juce::File& decoder)
{
    flacFormat = std::make_unique<FlacFormat>();
    wavFormat = std::make_unique<juce::WavAudioFormat>();
    aiffFormat = std::make_unique<juce::AiffAudioFormat>();
    oggFormat = std::make_unique<juce::OggVorbisAudioFormat>();
    mp3Format = std::make_unique<Mpg123Format>();

    // Each pair ties a format to the list its extensions go in; those lists later decide a file's
    // type.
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

    // Without the helper its formats are not offered: their names are not accepted.
    if (decoder.existsAsFile())
    {
        decoderFormat = std::make_unique<DecoderFormat> (decoder);
        decodedExtensions = decoderFormat->getFileExtensions();
        allExtensions.addArray (decodedExtensions);
    }
}

FormatRegistry::~FormatRegistry() = default;

juce::AudioFormat* FormatRegistry::getReadingFormat (int type) const
{
    switch (type)
    {
        case InputType::wav:     return wavFormat.get();
        case InputType::aiff:    return aiffFormat.get();
        case InputType::flac:    return flacFormat.get();
        case InputType::mp3:     return mp3Format.get();
        case InputType::ogg:     return oggFormat.get();
        case InputType::decoded: return decoderFormat.get();
        default:                 return nullptr;
    }
}

int FormatRegistry::getTypeForExtension (const juce::String& extension) const
{
    // A list's index is returned as the type, so this order must follow InputType's numbering; the
    // static_assert checks only the count. An extension shared by two lists goes to the earlier
    // one, and matching ignores case.
    const juce::StringArray* lists[] = { &wavExtensions, &aiffExtensions, &flacExtensions, &mp3Extensions, &oggExtensions, &decodedExtensions };
    static_assert (std::size (lists) == InputType::count);

    for (int type = 0; type < (int) std::size (lists); ++type)
        if (lists[type]->contains (extension, true))
            return type;

    return InputType::unknown;
}

int FormatRegistry::getTypeOf (const juce::File& file) const
{
    const auto name = file.getFileName();
    // dot > 0 rules out a name with no dot and one whose only dot comes first, such as ".flac".
    // The extension keeps its dot, so "song.Flac" gives ".Flac".
    const auto dot = name.lastIndexOfChar ('.');
    return dot > 0 ? getTypeForExtension (name.substring (dot)) : InputType::unknown;
}

bool FormatRegistry::acceptsPath (const juce::File& path) const
{
    // A folder is accepted whatever its name; a file is accepted only when its extension maps to a
    // type.
    return getTypeOf (path) != InputType::unknown || path.isDirectory();
}
