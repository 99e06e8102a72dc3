#include "support/TestSupport.h"

#include "conversion/Converter.h"

TEST (FormatRegistry, ExtensionListsInTheirFixedOrder)
{
    const Converter converter (juce::File {});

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

    const Case cases[] = {
        { ".wav", 0, converter.wavFormat.get() },   { ".bwf", 0, converter.wavFormat.get() },
        { ".aiff", 1, converter.aiffFormat.get() }, { ".aif", 1, converter.aiffFormat.get() },
        { ".flac", 2, converter.flacFormat.get() }, { ".mp3", 3, converter.mp3Format.get() },
        { ".ogg", 4, converter.oggFormat.get() },
        { ".WAV", 0, converter.wavFormat.get() },   { ".Wav", 0, converter.wavFormat.get() },
        { ".BWF", 0, converter.wavFormat.get() },   { ".AIF", 1, converter.aiffFormat.get() },
        { ".AIFF", 1, converter.aiffFormat.get() }, { ".FLAC", 2, converter.flacFormat.get() },
        { ".Flac", 2, converter.flacFormat.get() }, { ".MP3", 3, converter.mp3Format.get() },
        { ".Mp3", 3, converter.mp3Format.get() },   { ".OGG", 4, converter.oggFormat.get() },
        { "wav", -1, nullptr }, { "", -1, nullptr }, { ".", -1, nullptr }, { ".opus", -1, nullptr },
        { ".wav.bak", -1, nullptr }, { ".WAVE", -1, nullptr },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (converter.getTypeForExtension (c.extension), c.type) << c.extension;
        EXPECT_EQ (converter.getReadingFormat (c.type), c.format) << c.extension;
    }

    EXPECT_EQ (converter.getReadingFormat (5), nullptr);
}

// The one rule of the drag, the drop and the file list.
TEST (FormatRegistry, AcceptedPaths)
{
    const Converter converter (juce::File {});
    qentest::TemporaryFolder folder;
    ASSERT_TRUE (folder.getChildFile ("x.wav").createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("Album").createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile (".hidden").createDirectory().wasOk());

    struct Case { const char* path; int type; bool accepted; };

    const Case cases[] = {
        { "ZOOM0001.WAV", 0, true }, { "take.Wav", 0, true },  { "take.wav", 0, true },  { "DSC_0042.MP3", 3, true },
        { "Take.Flac", 2, true },    { "A.AIF", 1, true },     { "b.Aiff", 1, true },    { "c.OGG", 4, true },
        { "d.BWF", 0, true },        { "live.take.2.wav", 0, true },
        { "take.wav.bak", -1, false }, { "take.WAV.txt", -1, false }, { "notes", -1, false }, { "wav", -1, false },
        { "take.", -1, false },      { "take.opus", -1, false },
        { ".wav", -1, false },       { ".FLAC", -1, false },   { ".take.wav", 0, true },
        { "x.wav", 0, true },        { "Album", -1, true },    { ".hidden", -1, true },
        { "x.wav/notes.txt", -1, false },
    };

    for (const auto& c : cases)
    {
        const auto path = folder.getChildFile (c.path);
        EXPECT_EQ (converter.getTypeOf (path), c.type) << c.path;
        EXPECT_EQ (converter.acceptsPath (path), c.accepted) << c.path;
    }
}

TEST (FormatRegistry, EveryReadingFormatIsFilled)
{
    const Converter converter (juce::File {});

    for (int type = 0; type < 5; ++type)
        EXPECT_NE (converter.getReadingFormat (type), nullptr) << type;
}

TEST (FormatRegistry, EncoderFormatOnlyWhenTheEncoderExists)
{
    qentest::TemporaryFolder folder;
    const auto encoder = folder.getChildFile ("lame");

    EXPECT_EQ (Converter (encoder).lameFormat, nullptr);

    ASSERT_TRUE (encoder.replaceWithText ("#!/bin/sh\n"));
    ASSERT_TRUE (encoder.setExecutePermission (true));

    const Converter withEncoder (encoder);
    ASSERT_NE (withEncoder.lameFormat, nullptr);
    EXPECT_TRUE (withEncoder.lameFormat->getFileExtensions().contains (".mp3"));

    // The encoder changes nothing else.
    EXPECT_EQ (withEncoder.allExtensions.size(), 7);
    EXPECT_NE (withEncoder.mp3Format, nullptr);
}

TEST (FormatRegistry, SharedEngineLooksAtTheFixedEncoderPath)
{
    const juce::SharedResourcePointer<Converter> converter;

    EXPECT_STREQ (Converter::lameEncoderPath, "/usr/local/bin/lame");
    EXPECT_EQ (converter->lameFormat != nullptr, juce::File ("/usr/local/bin/lame").exists());
}
