#include "formats/FormatRegistry.h"
#include "formats/InputType.h"
#include "output/FlacFormat.h"
#include "output/LameFormat.h"
#include "output/OutputTable.h"

#include <unistd.h>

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
    : wavFormat (std::make_unique<juce::WavAudioFormat>()),
      aiffFormat (std::make_unique<juce::AiffAudioFormat>()),
      oggFormat (std::make_unique<juce::OggVorbisAudioFormat>()),
      flacFormat (std::make_unique<FlacFormat>())
{
    for (const auto& row : InputTypeTable::getRows())
    {
        readingFormats.push_back (row.makeFormat());
        typeExtensions.push_back (juce::StringArray::fromTokens (row.extensions, " ", {}));
        extensions.addArray (typeExtensions.back());
    }

    if (lameEncoder.exists())
        lameFormat = std::make_unique<LameFormat> (lameEncoder);
}

FormatRegistry::~FormatRegistry() = default;

//==============================================================================
int FormatRegistry::getNumTypes() const
{
    return (int) readingFormats.size();
}

juce::String FormatRegistry::getTypeName (int type) const
{
    return juce::isPositiveAndBelow (type, getNumTypes()) ? InputTypeTable::getRows()[(size_t) type].name : "-";
}

juce::AudioFormat* FormatRegistry::getReadingFormat (int type) const
{
    return juce::isPositiveAndBelow (type, getNumTypes()) ? readingFormats[(size_t) type].get() : nullptr;
}

std::optional<InputScreen::Reading> FormatRegistry::getReading (int type) const
{
    if (! juce::isPositiveAndBelow (type, getNumTypes()))
        return {};

    const auto& row = InputTypeTable::getRows()[(size_t) type];
    return InputScreen::Reading { *readingFormats[(size_t) type], row.walk, row.isPcmContainer };
}

std::unique_ptr<juce::AudioFormatReader> FormatRegistry::openReader (const juce::File& file, int type) const
{
    const auto reading = getReading (type);
    return reading.has_value() ? InputScreen::openReader (*reading, file) : nullptr;
}

std::unique_ptr<juce::AudioFormatReader> FormatRegistry::openReader (std::unique_ptr<juce::InputStream> stream, int type) const
{
    const auto reading = getReading (type);
    return reading.has_value() ? InputScreen::openReader (*reading, std::move (stream)) : nullptr;
}

int FormatRegistry::getTypeForExtension (const juce::String& extension) const
{
    for (size_t type = 0; type < typeExtensions.size(); ++type)
        if (typeExtensions[type].contains (extension, true))
            return (int) type;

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

juce::StringArray FormatRegistry::getTypeNames() const
{
    juce::StringArray names;

    for (const auto& row : InputTypeTable::getRows())
        names.add (row.name);

    return names;
}

juce::StringArray FormatRegistry::getMimeTypes() const
{
    juce::StringArray types;

    for (const auto& row : InputTypeTable::getRows())
        types.addTokens (row.mimeTypes, " ", {});

    return types;
}

//==============================================================================
juce::AudioFormat* FormatRegistry::getWritingFormat (int choice) const
{
    const auto* row = OutputTable::find (choice);

    if (row == nullptr)
        return nullptr;

    switch (row->writer)
    {
        case OutputTable::Writer::wav:  return wavFormat.get();
        case OutputTable::Writer::aiff: return aiffFormat.get();
        case OutputTable::Writer::mp3:  return lameFormat.get();
        case OutputTable::Writer::ogg:  return oggFormat.get();
        case OutputTable::Writer::flac: return flacFormat.get();
    }

    return nullptr;
}
