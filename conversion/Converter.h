#pragma once

#include "qen_utility/include_qen_utility.h"

class FilesModel;

/** The thirteen outputs a batch can write; the value is also the selector's state. */
enum OutputChoice
{
    wav16, wav24, aiff16, aiff24,
    mp3Cbr128, mp3Cbr192, mp3Cbr320,
    ogg128, ogg192, ogg320,
    flacLow, flacMedium, flacHigh
};

/** The shared conversion engine: the audio formats the application reads and
    writes, and the batch that converts the listed files on its own thread.
*/
class Converter : public juce::TimeSliceClient
{
public:
    /** Fills the registry; the MP3 encoder is looked for at lameEncoder, which
        tests point elsewhere.
    */
    explicit Converter (const juce::File& lameEncoder = juce::File (lameEncoderPath));
    ~Converter() override;

    int useTimeSlice() override;

    /** The format that reads a type code (0 WAV, 1 AIFF, 2 FLAC, 3 MP3, 4 Ogg Vorbis), or nullptr. */
    juce::AudioFormat* getReadingFormat (int type) const;

    /** The type code of an extension such as ".wav", or -1 when no format takes it. */
    int getTypeForExtension (const juce::String& extension) const;

    //==============================================================================
    // The format registry: filled by the constructor, read-only afterwards.
    juce::StringArray allExtensions;
    juce::StringArray flacExtensions;
    juce::StringArray wavExtensions;
    juce::StringArray aiffExtensions;
    juce::StringArray oggExtensions;
    juce::StringArray mp3Extensions;

    std::unique_ptr<juce::FlacAudioFormat> flacFormat;
    std::unique_ptr<juce::WavAudioFormat> wavFormat;
    std::unique_ptr<juce::AiffAudioFormat> aiffFormat;
    std::unique_ptr<juce::OggVorbisAudioFormat> oggFormat;
    std::unique_ptr<juce::MP3AudioFormat> mp3Format;
    std::unique_ptr<juce::LAMEEncoderAudioFormat> lameFormat;

    //==============================================================================
    // The batch. The message thread writes outputChoice, destinationFolder and
    // filesModel before it adds the engine to convertThread; from then on only
    // the worker reads them. The atomics are shared with the message thread.
    std::atomic<bool> converting { false };
    int outputChoice = wav16;
    juce::File destinationFolder;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::atomic<int> fileIndex { -1 };
    std::atomic<juce::int64> position { 0 };
    std::atomic<juce::int64> lengthInSamples { 0 };
    juce::AudioBuffer<float> buffer;
    juce::TimeSliceThread convertThread { "qenConvert convert files" };
    FilesModel* filesModel = nullptr;

    /** Where the MP3 encoder is looked for. */
    static constexpr const char* lameEncoderPath = "/usr/local/bin/lame";

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Converter)
};
