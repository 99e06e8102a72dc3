/*
 * Maps input file names to numbered types, opens readers for them, and hands out the formats that
 * write each output choice. A type is the index of its row in the input type table. The
 * constructor fills readingFormats and typeExtensions in that same order, so every lookup indexes
 * them by type. Rows without a format of their own are read by the external decoder helper, which
 * is made only when its file exists. isOffered gates every lookup on having one or the other.
 */
#include "formats/FormatRegistry.h"
#include "formats/InputType.h"
#include "audioformats/FlacFormat.h"
#include "audioformats/VorbisFormat.h"
#include "audioformats/LameFormat.h"
#include "output/OutputTable.h"

juce::File FormatRegistry::findDecoder()
{
    const auto besideProgram = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("qen-decoder");
    return besideProgram.existsAsFile() ? besideProgram : juce::File (installedDecoderPath);
}

FormatRegistry::FormatRegistry (const juce::File& decoder, DecoderFormat::Lengths lengths)
    : wavFormat (std::make_unique<juce::WavAudioFormat>()),
      aiffFormat (std::make_unique<juce::AiffAudioFormat>()),
      oggFormat (std::make_unique<VorbisFormat>()),
      flacFormat (std::make_unique<FlacFormat>()),
      lameFormat (std::make_unique<LameFormat>())
{
    const auto& rows = InputTypeTable::getRows();

    // Without the helper its types are not offered: their names are not accepted.
    if (decoder.existsAsFile())
    {
        juce::StringArray helperExtensions;

        // Every row without its own format is read by the helper, so the helper is given all their
        // extensions, split at spaces.
        for (const auto& row : rows)
            if (row.makeFormat == nullptr)
                helperExtensions.addTokens (row.extensions, " ", {});

        decoderFormat = std::make_unique<DecoderFormat> (decoder, helperExtensions, lengths);
    }

    for (const auto& row : rows)
    {
        // A null slot still takes the row's place, so types stay equal to table row indices even
        // for helper-read rows.
        readingFormats.push_back (row.makeFormat != nullptr ? row.makeFormat() : nullptr);
        typeExtensions.push_back (juce::StringArray::fromTokens (row.extensions, " ", {}));

        // Only the extensions of offered types join the accepted list, so without the helper its
        // rows' names are refused.
        if (isOffered ((int) typeExtensions.size() - 1))
            extensions.addArray (typeExtensions.back());
    }
}

FormatRegistry::~FormatRegistry() = default;

//==============================================================================
int FormatRegistry::getNumTypes() const
{
    return (int) readingFormats.size();
}

bool FormatRegistry::isOffered (int type) const
{
    // A type is offered when it has its own format, or when the helper exists to read it.
    return juce::isPositiveAndBelow (type, getNumTypes()) && (readingFormats[(size_t) type] != nullptr || decoderFormat != nullptr);
}

juce::String FormatRegistry::getTypeName (int type, const juce::File& file) const
{
    if (! juce::isPositiveAndBelow (type, getNumTypes()))
        return "-";

    // The helper reads many containers: each is known by its extension.
    const juce::String name = InputTypeTable::getRows()[(size_t) type].name;
    // A row with no name gives the file's own extension instead: "x.abc" is shown as "ABC".
    return name.isNotEmpty() ? name : file.getFileExtension().substring (1).toUpperCase();
}

juce::AudioFormat* FormatRegistry::getReadingFormat (int type) const
{
    if (! isOffered (type))
        return nullptr;

    const auto& format = readingFormats[(size_t) type];
    return format != nullptr ? format.get() : decoderFormat.get();
}

std::optional<InputScreen::Reading> FormatRegistry::getReading (int type, Purpose purpose) const
{
    if (! isOffered (type))
        return {};

    const auto& row = InputTypeTable::getRows()[(size_t) type];
    // For listing, the row's separate helper setting is used when it has one; every other purpose
    // uses forDecoder.
    const auto forDecoder = purpose == Purpose::listing && row.forDecoderWhenListed != nullptr ? row.forDecoderWhenListed : row.forDecoder;
    return InputScreen::Reading { readingFormats[(size_t) type].get(), row.walk, row.isPcmContainer, decoderFormat.get(), forDecoder };
}

std::unique_ptr<juce::AudioFormatReader> FormatRegistry::openReader (const juce::File& file, int type, juce::String* refusal,
                                                                     Purpose purpose) const
{
    const auto reading = getReading (type, purpose);

    if (reading.has_value())
        return InputScreen::openReader (*reading, file, refusal);

    // An unoffered type still gets a refusal text, so a listed file can show why it was not read.
    if (refusal != nullptr)
        *refusal = InputScreen::describeRefusal (file);

    return nullptr;
}

std::unique_ptr<juce::AudioFormatReader> FormatRegistry::openReader (std::unique_ptr<juce::InputStream> stream, int type) const
{
    const auto reading = getReading (type);
    return reading.has_value() ? InputScreen::openReader (*reading, std::move (stream)) : nullptr;
}

int FormatRegistry::getTypeForExtension (const juce::String& extension) const
{
    // The extensions from the table keep their dot and are matched ignoring case. The first
    // offered type that holds one wins, so an extension shared by two rows goes to the earlier
    // row.
    for (size_t type = 0; type < typeExtensions.size(); ++type)
        if (isOffered ((int) type) && typeExtensions[type].contains (extension, true))
            return (int) type;

    return InputType::unknown;
}

int FormatRegistry::getTypeOf (const juce::File& file) const
{
    const auto name = file.getFileName();
    const auto dot = name.lastIndexOfChar ('.');
    // Requiring dot > 0 rejects names with no dot and names whose only dot is the first character.
    // For example, ".wav" gives unknown, while ".x.WAV" gives ".WAV".
    return dot > 0 ? getTypeForExtension (name.substring (dot)) : InputType::unknown;
}

bool FormatRegistry::acceptsPath (const juce::File& path) const
{
    // Any folder is accepted whatever its name; this asks the file system, unlike getTypeOf.
    return getTypeOf (path) != InputType::unknown || path.isDirectory();
}

juce::StringArray FormatRegistry::getTypeNames() const
{
    juce::StringArray names;

    for (int type = 0; type < getNumTypes(); ++type)
    {
        if (! isOffered (type))
            continue;

        if (const juce::String name = InputTypeTable::getRows()[(size_t) type].name; name.isNotEmpty())
            names.add (name);
        else
            for (const auto& extension : typeExtensions[(size_t) type])
                names.add (extension.substring (1).toUpperCase());
    }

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
        // The writing formats belong to the registry and live as long as it does. A choice that
        // OutputTable::find does not know gives nullptr above.
        case OutputTable::Writer::wav: return wavFormat.get();
        case OutputTable::Writer::aiff: return aiffFormat.get();
        case OutputTable::Writer::mp3: return lameFormat.get();
        case OutputTable::Writer::ogg: return oggFormat.get();
        case OutputTable::Writer::flac: return flacFormat.get();
    }

    return nullptr;
}
