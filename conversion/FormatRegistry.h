#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

class DecoderFormat;

/** The audio formats the application reads, with their extensions, and the MP3
    encoder format when the encoder exists. Filled by the constructor and
    read-only afterwards, so every thread may read it (the decoding helper's
    format keeps the lengths it counted under a lock of its own). Free of any user
    interface: the screening, the output side and their tests need only this.
*/
class FormatRegistry
{
public:
    /** The MP3 encoder is lameEncoder and the decoding helper decoder, each when
        it exists; tests point them elsewhere.
    */
    explicit FormatRegistry (const juce::File& lameEncoder = findLameEncoder(), const juce::File& decoder = findDecoder());
    virtual ~FormatRegistry();

    /** The format that reads a type code (see InputType), or nullptr. */
    juce::AudioFormat* getReadingFormat (int type) const;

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

    //==============================================================================
    juce::StringArray allExtensions;
    juce::StringArray flacExtensions;
    juce::StringArray wavExtensions;
    juce::StringArray aiffExtensions;
    juce::StringArray oggExtensions;
    juce::StringArray mp3Extensions;
    juce::StringArray decodedExtensions;

    std::unique_ptr<juce::FlacAudioFormat> flacFormat;
    std::unique_ptr<juce::WavAudioFormat> wavFormat;
    std::unique_ptr<juce::AiffAudioFormat> aiffFormat;
    std::unique_ptr<juce::OggVorbisAudioFormat> oggFormat;
    std::unique_ptr<juce::MP3AudioFormat> mp3Format;
    std::unique_ptr<juce::LAMEEncoderAudioFormat> lameFormat;
    std::unique_ptr<DecoderFormat> decoderFormat;

    /** Where the MP3 encoder is looked for first. */
    static constexpr const char* lameEncoderPath = "/usr/local/bin/lame";

    /** The MP3 encoder: lameEncoderPath where it exists, else "lame" on the PATH
        (where Debian's package puts it); a file that does not exist when neither has it.
    */
    static juce::File findLameEncoder();

    /** The same search, from preferred along searchPath (folders separated by colons). */
    static juce::File findLameEncoder (const juce::File& preferred, const juce::String& searchPath);

    /** Where the decoding helper's package installs it. */
    static constexpr const char* installedDecoderPath = "/usr/libexec/qenconverter/qen-decoder";

    /** The decoding helper: qen-decoder beside the running program (the build
        tree) where it exists, else installedDecoderPath.
    */
    static juce::File findDecoder();

private:
    JUCE_DECLARE_NON_COPYABLE (FormatRegistry)
};
