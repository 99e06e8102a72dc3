/*
 * Tests the format registry's tables. It covers the order of extensions and type names,
 * case-insensitive mapping from extension to input type, and which paths the drag, the drop and
 * the file list accept. It also checks the MIME types declared per input type, and that every
 * output choice has a writer. The MP3 writer's file is probed independently for its type and
 * length.
 */
#include "support/SoundFiles.h"
#include "support/TestRegistry.h"

#include "formats/FormatRegistry.h"
#include "formats/InputType.h"
#include "output/OutputChoice.h"
#include "output/OutputTable.h"
#include "output/OutputFileStream.h"

TEST (FormatRegistry, ExtensionsAndNamesInTheTablesOrder)
{
    const qentest::TestRegistry registry (qentest::Helper::none);

    // WAV and AIFF have two extensions each, giving seven extensions for five type names.
    EXPECT_EQ (registry.getExtensions(), juce::StringArray ({ ".wav", ".bwf", ".aiff", ".aif", ".flac", ".mp3", ".ogg" }));
    EXPECT_EQ (registry.getTypeNames(), juce::StringArray ({ "WAV", "AIFF", "FLAC", "MP3", "OGG" }));
    EXPECT_TRUE (registry.getMimeTypes().contains ("audio/flac"));
    EXPECT_TRUE (registry.getMimeTypes().contains ("audio/x-vorbis+ogg"));
}

TEST (FormatRegistry, TypeCodesOfExtensionsAndTheirFormats)
{
    const qentest::TestRegistry registry (qentest::Helper::none);

    struct Case
    {
        const char* extension;
        int type;
        const char* formatName;
    };

    // Matching ignores case but needs the dot and the whole extension, so "wav", ".wav.bak" and
    // ".WAVE" stay unknown.
    const Case cases[] = {
        { ".wav", InputType::wav, "WAV file" },
        { ".bwf", InputType::wav, "WAV file" },
        { ".aiff", InputType::aiff, "AIFF file" },
        { ".aif", InputType::aiff, "AIFF file" },
        { ".flac", InputType::flac, "FLAC file" },
        { ".mp3", InputType::mp3, "MP3 file" },
        { ".ogg", InputType::ogg, "Ogg-Vorbis file" },
        { ".WAV", InputType::wav, "WAV file" },
        { ".Wav", InputType::wav, "WAV file" },
        { ".BWF", InputType::wav, "WAV file" },
        { ".AIF", InputType::aiff, "AIFF file" },
        { ".AIFF", InputType::aiff, "AIFF file" },
        { ".FLAC", InputType::flac, "FLAC file" },
        { ".Flac", InputType::flac, "FLAC file" },
        { ".MP3", InputType::mp3, "MP3 file" },
        { ".Mp3", InputType::mp3, "MP3 file" },
        { ".OGG", InputType::ogg, "Ogg-Vorbis file" },
        { "wav", InputType::unknown, nullptr },
        { "", InputType::unknown, nullptr },
        { ".", InputType::unknown, nullptr },
        { ".xyz", InputType::unknown, nullptr },
        { ".wav.bak", InputType::unknown, nullptr },
        { ".WAVE", InputType::unknown, nullptr },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (registry.getTypeForExtension (c.extension), c.type) << c.extension;
        const auto* format = registry.getReadingFormat (c.type);
        EXPECT_EQ (format != nullptr ? format->getFormatName() : juce::String(), juce::String (c.formatName)) << c.extension;
    }

    // getNumTypes is one past the last type: it has no reading format, and its name falls back to
    // "-".
    EXPECT_EQ (registry.getReadingFormat (registry.getNumTypes()), nullptr);
    EXPECT_EQ (registry.getTypeName (registry.getNumTypes()), "-");
}

// The one rule of the drag, the drop and the file list.
TEST (FormatRegistry, AcceptedPaths)
{
    const qentest::TestRegistry registry (qentest::Helper::none);
    qentest::TemporaryFolder folder;
    // A folder named x.wav is typed WAV by its name alone and accepted like any folder.
    ASSERT_TRUE (folder.getChildFile ("x.wav").createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("Album").createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile (".hidden").createDirectory().wasOk());

    struct Case
    {
        const char* path;
        int type;
        bool accepted;
    };

    // A name that is only a dot and an extension, ".wav" or ".FLAC", counts as having none and is
    // refused, while ".take.wav" keeps its .wav. Folders are accepted whatever their name, and
    // files only with a known extension, even inside an accepted folder.
    const Case cases[] = {
        { "ZOOM0001.WAV", InputType::wav, true },
        { "take.Wav", InputType::wav, true },
        { "take.wav", InputType::wav, true },
        { "DSC_0042.MP3", InputType::mp3, true },
        { "Take.Flac", InputType::flac, true },
        { "A.AIF", InputType::aiff, true },
        { "b.Aiff", InputType::aiff, true },
        { "c.OGG", InputType::ogg, true },
        { "d.BWF", InputType::wav, true },
        { "live.take.2.wav", InputType::wav, true },
        { "take.wav.bak", InputType::unknown, false },
        { "take.WAV.txt", InputType::unknown, false },
        { "notes", InputType::unknown, false },
        { "wav", InputType::unknown, false },
        { "take.", InputType::unknown, false },
        { "take.xyz", InputType::unknown, false },
        { ".wav", InputType::unknown, false },
        { ".FLAC", InputType::unknown, false },
        { ".take.wav", InputType::wav, true },
        { "x.wav", InputType::wav, true },
        { "Album", InputType::unknown, true },
        { ".hidden", InputType::unknown, true },
        { "x.wav/notes.txt", InputType::unknown, false },
    };

    for (const auto& c : cases)
    {
        const auto path = folder.getChildFile (c.path);
        EXPECT_EQ (registry.getTypeOf (path), c.type) << c.path;
        EXPECT_EQ (registry.acceptsPath (path), c.accepted) << c.path;
    }
}

// The desktop entry and the metainfo declare these: every type its own, first
// the name shared-mime-info gives its extensions.
TEST (FormatRegistry, MimeTypesOfEveryInputType)
{
    // Each row's first MIME type, in row order; the row count must equal these six.
    const char* usual[] = { "audio/x-wav", "audio/x-aiff", "audio/flac", "audio/mpeg", "audio/ogg", "audio/mp4" };
    const auto& rows = InputTypeTable::getRows();
    ASSERT_EQ (rows.size(), std::size (usual));

    juce::StringArray seen;

    for (size_t type = 0; type < rows.size(); ++type)
    {
        // A row's MIME types come as one space-separated string.
        const auto mimeTypes = juce::StringArray::fromTokens (rows[type].mimeTypes, " ", {});
        ASSERT_FALSE (mimeTypes.isEmpty()) << type;
        EXPECT_EQ (mimeTypes[0], usual[type]);

        for (const auto& mimeType : mimeTypes)
        {
            EXPECT_FALSE (seen.contains (mimeType)) << mimeType << " belongs to two types";
            // Each must have the form type/subtype with no parameters or second entry.
            EXPECT_TRUE (mimeType.matchesWildcard ("*/*", true) && ! mimeType.containsAnyOf (";,")) << mimeType;
        }

        seen.addArray (mimeTypes);
    }

    // The registry's list must be every row's types joined in row order, nothing more.
    EXPECT_EQ (qentest::TestRegistry (qentest::Helper::none).getMimeTypes(), seen);
}

// The MP3 encoder is a library the programs link: every output has its writer.
TEST (FormatRegistry, EveryOutputHasAWriter)
{
    const qentest::TestRegistry registry (qentest::Helper::none);

    // Choices run from 0 to numRows - 1; numRows itself must give nullptr.
    for (int choice = 0; choice < OutputTable::numRows; ++choice)
        EXPECT_NE (registry.getWritingFormat (choice), nullptr) << OutputTable::getText (choice);

    EXPECT_TRUE (registry.getWritingFormat (mp3Cbr192)->getFileExtensions().contains (".mp3"));
    EXPECT_EQ (registry.getWritingFormat (OutputTable::numRows), nullptr);
}

// The registry's MP3 format, through JUCE's own call, writes MP3 that an
// independent decoder reads.
TEST (FormatRegistry, TheMp3FormatWritesMp3)
{
    const qentest::TestRegistry registry { qentest::Helper::none };

    const qentest::TemporaryFolder folder;
    OutputFile file (folder.folder, "tone", "mp3");
    auto stream = std::make_unique<OutputFileStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (registry.getWritingFormat (mp3Cbr128)->createWriterFor (stream.get(), 44100, 2, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    // On success a JUCE writer owns its stream, so release comes only after the null check. On
    // failure the unique_ptr still deletes the stream.
    stream.release();

    juce::AudioBuffer<float> tone (2, 44100);

    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, 0.5f * std::sin ((float) i * 0.06f));

    tone.copyFrom (1, 0, tone, 0, 0, tone.getNumSamples());
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples()));
    // Resetting the writer destroys it and the stream it owns, so commit runs only after all data
    // has been written.
    writer = nullptr;
    ASSERT_TRUE (file.commit()) << file.getFailure();

    const auto info = qentest::probe (file.getFile());
    EXPECT_EQ (info.type, "mp3");
    // The allowance is three MP3 frames of 1152 samples, 3456 samples either side of 44100.
    EXPECT_NEAR ((double) info.frames, 44100.0, 3 * 1152.0) << "soxi counts the encoder's delay and padding";
}
