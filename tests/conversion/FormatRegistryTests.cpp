/*
 * Tests the format lookup of `Converter` and `FormatRegistry`: the ordered extension lists,
 * case-insensitive mapping from extensions and paths to `InputType` codes and reading formats,
 * which paths are accepted, the MIME types of each type, and how the MP3 encoder executable is
 * found. Most tests build a `Converter` from the file where the encoder is looked for, and that
 * choice decides only whether `lameFormat` exists. One test uses the shared instance and writes a
 * real MP3 through `OutputFile` and `OutputFileStream`, then measures it with `probe`.
 */
#include "support/SoundFiles.h"
#include "support/TestSupport.h"

#include "conversion/Converter.h"
#include "output/OutputFileStream.h"
#include "screening/InputType.h"

TEST (FormatRegistry, ExtensionListsInTheirFixedOrder)
{
    const Converter converter (juce::File {});

    // `allExtensions` is the per-format lists joined in the order FLAC, WAV, AIFF, Ogg, MP3.
    EXPECT_EQ (converter.allExtensions, juce::StringArray ({ ".flac", ".wav", ".bwf", ".aiff", ".aif", ".ogg", ".mp3" }));
    EXPECT_EQ (converter.flacExtensions, juce::StringArray ({ ".flac" }));
    EXPECT_EQ (converter.wavExtensions, juce::StringArray ({ ".wav", ".bwf" }));
    EXPECT_EQ (converter.aiffExtensions, juce::StringArray ({ ".aiff", ".aif" }));
    EXPECT_EQ (converter.oggExtensions, juce::StringArray ({ ".ogg" }));
    EXPECT_EQ (converter.mp3Extensions, juce::StringArray ({ ".mp3" }));
}

TEST (FormatRegistry, TypeCodesOfExtensionsAndTheirFormats)
{
    const Converter converter (juce::File {});

    struct Case { const char* extension; int type; juce::AudioFormat* format; };

    // A match needs the leading dot and the whole extension, in any letter case. Names without the
    // dot, a bare dot, a doubled extension or a longer name give `unknown` and no format.
    const Case cases[] = {
        { ".wav", InputType::wav, converter.wavFormat.get() },    { ".bwf", InputType::wav, converter.wavFormat.get() },
        { ".aiff", InputType::aiff, converter.aiffFormat.get() }, { ".aif", InputType::aiff, converter.aiffFormat.get() },
        { ".flac", InputType::flac, converter.flacFormat.get() }, { ".mp3", InputType::mp3, converter.mp3Format.get() },
        { ".ogg", InputType::ogg, converter.oggFormat.get() },
        { ".WAV", InputType::wav, converter.wavFormat.get() },    { ".Wav", InputType::wav, converter.wavFormat.get() },
        { ".BWF", InputType::wav, converter.wavFormat.get() },    { ".AIF", InputType::aiff, converter.aiffFormat.get() },
        { ".AIFF", InputType::aiff, converter.aiffFormat.get() }, { ".FLAC", InputType::flac, converter.flacFormat.get() },
        { ".Flac", InputType::flac, converter.flacFormat.get() }, { ".MP3", InputType::mp3, converter.mp3Format.get() },
        { ".Mp3", InputType::mp3, converter.mp3Format.get() },    { ".OGG", InputType::ogg, converter.oggFormat.get() },
        { "wav", InputType::unknown, nullptr },      { "", InputType::unknown, nullptr },
        { ".", InputType::unknown, nullptr },        { ".opus", InputType::unknown, nullptr },
        { ".wav.bak", InputType::unknown, nullptr }, { ".WAVE", InputType::unknown, nullptr },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (converter.getTypeForExtension (c.extension), c.type) << c.extension;
        // For `unknown` the reading format is nullptr, as the last rows expect.
        EXPECT_EQ (converter.getReadingFormat (c.type), c.format) << c.extension;
    }

    // `count` is one past the last type; looking it up must give nullptr.
    EXPECT_EQ (converter.getReadingFormat (InputType::count), nullptr);
}

// The one rule of the drag, the drop and the file list.
TEST (FormatRegistry, AcceptedPaths)
{
    const Converter converter (juce::File {});
    qentest::TemporaryFolder folder;
    // Directories whose names carry an audio extension, a plain name or a leading dot check that
    // folders are accepted whatever their name.
    ASSERT_TRUE (folder.getChildFile ("x.wav").createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("Album").createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile (".hidden").createDirectory().wasOk());

    struct Case { const char* path; int type; bool accepted; };

    // A name that is only a dot and an extension is untyped and rejected, while ".take.wav" is
    // typed and accepted. "x.wav" keeps its WAV type even as a directory, and a path below it
    // ending in ".txt" is rejected.
    const Case cases[] = {
        { "ZOOM0001.WAV", InputType::wav, true },  { "take.Wav", InputType::wav, true },   { "take.wav", InputType::wav, true },
        { "DSC_0042.MP3", InputType::mp3, true },  { "Take.Flac", InputType::flac, true }, { "A.AIF", InputType::aiff, true },
        { "b.Aiff", InputType::aiff, true },       { "c.OGG", InputType::ogg, true },      { "d.BWF", InputType::wav, true },
        { "live.take.2.wav", InputType::wav, true },
        { "take.wav.bak", InputType::unknown, false }, { "take.WAV.txt", InputType::unknown, false },
        { "notes", InputType::unknown, false },        { "wav", InputType::unknown, false },
        { "take.", InputType::unknown, false },        { "take.opus", InputType::unknown, false },
        { ".wav", InputType::unknown, false },         { ".FLAC", InputType::unknown, false },
        { ".take.wav", InputType::wav, true },
        { "x.wav", InputType::wav, true },             { "Album", InputType::unknown, true },
        { ".hidden", InputType::unknown, true },       { "x.wav/notes.txt", InputType::unknown, false },
    };

    for (const auto& c : cases)
    {
        // Only the directories exist, so for the other rows acceptance follows from the name
        // alone.
        const auto path = folder.getChildFile (c.path);
        EXPECT_EQ (converter.getTypeOf (path), c.type) << c.path;
        EXPECT_EQ (converter.acceptsPath (path), c.accepted) << c.path;
    }
}

TEST (FormatRegistry, EveryReadingFormatIsFilled)
{
    const Converter converter (juce::File {});

    // Walks every type code from 0 to count minus 1.
    for (int type = 0; type < InputType::count; ++type)
        EXPECT_NE (converter.getReadingFormat (type), nullptr) << type;
}

// The desktop entry and the metainfo declare these: every type its own, first
// the name shared-mime-info gives its extensions.
TEST (FormatRegistry, MimeTypesOfEveryInputType)
{
    struct Case { int type; const char* usual; };
    const Case cases[] = { { InputType::wav, "audio/x-wav" }, { InputType::aiff, "audio/x-aiff" },
                           { InputType::flac, "audio/flac" }, { InputType::mp3, "audio/mpeg" },
                           { InputType::ogg, "audio/ogg" } };
    // Adding an input type breaks this build until it has a case here.
    static_assert (std::size (cases) == InputType::count);

    juce::StringArray seen;

    for (const auto& c : cases)
    {
        const auto mimeTypes = FormatRegistry::getMimeTypes (c.type);
        ASSERT_FALSE (mimeTypes.isEmpty()) << c.type;
        EXPECT_EQ (mimeTypes[0], c.usual);

        for (const auto& mimeType : mimeTypes)
        {
            // `seen` gathers the MIME types of all earlier types, so a MIME type shared between
            // two types fails.
            EXPECT_FALSE (seen.contains (mimeType)) << mimeType << " belongs to two types";
            // Each entry must have the form type/subtype with no space, semicolon or comma, the
            // characters that would break a list of them.
            EXPECT_TRUE (mimeType.matchesWildcard ("*/*", true) && ! mimeType.containsAnyOf (" ;,")) << mimeType;
        }

        seen.addArray (mimeTypes);
    }

    EXPECT_TRUE (FormatRegistry::getMimeTypes (InputType::unknown).isEmpty());
}

TEST (FormatRegistry, EncoderFormatOnlyWhenTheEncoderExists)
{
    qentest::TemporaryFolder folder;
    const auto encoder = folder.getChildFile ("lame");

    // The file does not exist yet, so no encoder format is made.
    EXPECT_EQ (Converter (encoder).lameFormat, nullptr);

    // A script with execute permission is enough; its content is never run here.
    ASSERT_TRUE (encoder.replaceWithText ("#!/bin/sh\n"));
    ASSERT_TRUE (encoder.setExecutePermission (true));

    const Converter withEncoder (encoder);
    ASSERT_NE (withEncoder.lameFormat, nullptr);
    EXPECT_TRUE (withEncoder.lameFormat->getFileExtensions().contains (".mp3"));

    // The encoder changes nothing else.
    EXPECT_EQ (withEncoder.allExtensions.size(), 7);
    // The MP3 reading format exists with or without the encoder.
    EXPECT_NE (withEncoder.mp3Format, nullptr);
}

// The shared engine offers MP3 exactly when the encoder is installed at its
// fixed place, and then writes MP3 that an independent decoder reads.
TEST (FormatRegistry, SharedEngineEncodesWithTheEncoderAtItsFixedPlace)
{
    const juce::SharedResourcePointer<Converter> converter;
    const auto installed = juce::File ("/usr/local/bin/lame").exists();
    // The shared instance must offer MP3 exactly when the fixed path exists.
    ASSERT_EQ (converter->lameFormat != nullptr, installed);

    if (! installed)
        GTEST_SKIP() << "no encoder installed";

    const qentest::TemporaryFolder folder;
    OutputFile file (folder.folder, "tone", "mp3");
    auto stream = std::make_unique<OutputFileStream> (file);
    // On success the writer takes ownership of the stream, so ownership is released only after the
    // assertion. If the writer is null, the `unique_ptr` still deletes the stream.
    std::unique_ptr<juce::AudioFormatWriter> writer (converter->lameFormat->createWriterFor (stream.get(), 44100, 2, 16, {}, 18));
    ASSERT_NE (writer, nullptr);
    stream.release();

    juce::AudioBuffer<float> tone (2, 44100);

    // One second of a sine at amplitude 0.5, advancing 0.06 radians per sample, copied to the
    // right channel below.
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, 0.5f * std::sin ((float) i * 0.06f));

    tone.copyFrom (1, 0, tone, 0, 0, tone.getNumSamples());
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples()));
    // Destroying the writer finishes the encoding and closes the stream before `commit` moves the
    // output to its final name.
    writer = nullptr;
    ASSERT_TRUE (file.commit()) << file.getFailure();

    const auto info = qentest::probe (file.getFile());
    EXPECT_EQ (info.type, "mp3");
    // The tolerance allows three frames of 1152 samples.
    EXPECT_NEAR ((double) info.frames, 44100.0, 3 * 1152.0) << "soxi counts the encoder's delay and padding";
}

// Debian's lame is in /usr/bin; one installed by hand in /usr/local/bin comes first.
TEST (FormatRegistry, TheEncoderIsLookedForFirstWhereItIsInstalledByHandThenOnThePath)
{
    const qentest::TemporaryFolder folder;
    const auto byHand = folder.getChildFile ("local/lame");
    const auto packaged = folder.getChildFile ("bin/lame");
    const auto notExecutable = folder.getChildFile ("plain/lame");

    for (const auto& file : { byHand, packaged, notExecutable })
        ASSERT_TRUE (file.create().wasOk());

    ASSERT_TRUE (byHand.setExecutePermission (true) && packaged.setExecutePermission (true));
    const auto missing = folder.getChildFile ("nowhere/lame");
    // Each "@" becomes the temporary folder, so "bin:@/plain" has a relative first entry that does
    // not point into it.
    const auto path = [&folder] (const char* folders) { return juce::String (folders).replace ("@", folder.folder.getFullPathName()); };

    struct Case { juce::File preferred; juce::String searchPath; juce::File found; };

    // An executable preferred file wins. Otherwise the first executable on the search path is
    // used, skipping the non-executable "plain" and the absent "none". When nothing is found, the
    // result is the preferred file even though it is missing.
    const Case cases[] = {
        { byHand,  path ("@/bin"),                  byHand },
        { missing, path ("@/bin"),                  packaged },
        { missing, path ("@/plain:@/none:@/bin"),   packaged },
        { missing, path ("bin:@/plain"),            missing },
        { missing, "",                              missing },
    };

    for (const auto& c : cases)
        EXPECT_EQ (FormatRegistry::findLameEncoder (c.preferred, c.searchPath), c.found) << c.searchPath;
}
