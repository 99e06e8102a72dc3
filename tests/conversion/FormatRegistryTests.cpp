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
        { ".WAV", -1, nullptr }, { ".Mp3", -1, nullptr }, { "wav", -1, nullptr }, { "", -1, nullptr },
        { ".", -1, nullptr }, { ".opus", -1, nullptr },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (converter.getTypeForExtension (c.extension), c.type) << c.extension;
        EXPECT_EQ (converter.getReadingFormat (c.type), c.format) << c.extension;
    }

    EXPECT_EQ (converter.getReadingFormat (5), nullptr);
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
