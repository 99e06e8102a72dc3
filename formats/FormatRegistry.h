#pragma once

#include "formats/InputTypeTable.h"
#include "audioformats/DecoderFormat.h"

#include <optional>

/** The formats the application reads, one per row of InputTypeTable (the
    decoding helper's rows only where the helper is installed), and the formats
    its outputs are written with.
    Filled by the constructor and read-only afterwards, so every thread may read
    it (the decoding helper's format keeps the lengths it counted under a lock
    of its own). Free of any user interface and of the engine: the screening and
    the output side are handed the format objects they need from here.
*/
class FormatRegistry
{
public:
    /** The decoding helper is decoder, when it exists: the programs pass
        findDecoder(). It finds the lengths its containers do not record as
        lengths says: counted first for a list that shows them, at the end for
        a conversion that needs no length before it starts.
    */
    explicit FormatRegistry (const juce::File& decoder, DecoderFormat::Lengths lengths = DecoderFormat::Lengths::countedFirst);
    ~FormatRegistry();

    //==============================================================================
    /** The number of input types; their codes run from 0 to one less. */
    int getNumTypes() const;

    /** What the file table's Type column shows for a file of the type: the type's
        name, or the container's extension ("M4A") for the decoding helper's
        types; "-" for an unknown type.
    */
    juce::String getTypeName (int type, const juce::File& file = {}) const;

    /** The format that reads a type code (see InputType), or nullptr. */
    juce::AudioFormat* getReadingFormat (int type) const;

    /** What a reader is opened for: the file list's properties, or the sound. */
    enum class Purpose
    {
        listing,
        decoding
    };

    /** A screened reader for a file of the type, or nullptr when it cannot or must
        not be read, with refusal (when given) saying why in words.
    */
    std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file, int type, juce::String* refusal = nullptr,
                                                         Purpose purpose = Purpose::decoding) const;

    /** The same for a stream holding a whole file of the type. */
    std::unique_ptr<juce::AudioFormatReader> openReader (std::unique_ptr<juce::InputStream> stream, int type) const;

    /** The type code of an extension such as ".wav" in any case (".WAV", ".Wav"),
        or InputType::unknown when no format takes it. Cards, recorders and cameras
        write capital extensions.
    */
    int getTypeForExtension (const juce::String& extension) const;

    /** The type code of a file by its name's extension, or InputType::unknown.
        A name whose only dot leads it (".wav") is a hidden file without extension.
    */
    int getTypeOf (const juce::File& file) const;

    /** Whether a dropped or opened path can bring files in: a folder (its files are
        looked for inside it) or a name with an accepted extension. The one rule of
        the drag, the drop and the file list.
    */
    bool acceptsPath (const juce::File& path) const;

    /** Every extension read here, lower case with its dot, in the table's order. */
    const juce::StringArray& getExtensions() const noexcept { return extensions; }

    /** The names of the types read here, in the table's order ("WAV", "AIFF", …,
        then the decoding helper's containers, "M4A", …).
    */
    juce::StringArray getTypeNames() const;

    /** Every MIME type of the table's types, in its order, whether or not the
        decoding helper is installed here: what the installed programs declare.
    */
    juce::StringArray getMimeTypes() const;

    //==============================================================================
    /** The format that writes an output choice (OutputChoice), or nullptr when
        the value names none.
    */
    juce::AudioFormat* getWritingFormat (int choice) const;

    /** Where the decoding helper's package installs it. */
    static constexpr const char* installedDecoderPath = "/usr/libexec/qenconverter/qen-decoder";

    /** The decoding helper: qen-decoder beside the running program (the build
        tree) where it exists, else installedDecoderPath.
    */
    static juce::File findDecoder();

private:
    std::optional<InputScreen::Reading> getReading (int type, Purpose purpose = Purpose::decoding) const;

    /** Whether files of the type are read here: not the helper's types without it. */
    bool isOffered (int type) const;

    // Per type code: its reading format and its extensions.
    std::vector<std::unique_ptr<juce::AudioFormat>> readingFormats;
    std::vector<juce::StringArray> typeExtensions;
    juce::StringArray extensions;

    std::unique_ptr<juce::AudioFormat> wavFormat, aiffFormat, oggFormat, flacFormat, lameFormat;
    std::unique_ptr<DecoderFormat> decoderFormat;

    JUCE_DECLARE_NON_COPYABLE (FormatRegistry)
};
