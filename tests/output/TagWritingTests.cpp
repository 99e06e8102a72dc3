/*
 * Checks the tags written into outputs against independent readers: mutagen through read_tags.py,
 * ffprobe, ffmpeg for the embedded cover, and sox for the samples. One set of tags goes through
 * writeOutput for a WAV, AIFF, FLAC and Ogg Vorbis choice. It has several artists, non-Latin text,
 * positions, ReplayGain values and a front cover. An empty set must leave no tag at all.
 * Id3Rendering's tag is checked on its own by prepending it to an MP3, and the tag-carrying Ogg
 * writer is compared with JUCE's writer by decoded samples.
 */
#include "OutputTestSupport.h"
#include "support/TestRegistry.h"

#include "output/Id3Rendering.h"
#include "output/OutputChoice.h"
#include "output/OutputTable.h"

#include <gtest/gtest.h>

using namespace qentest;

namespace
{
    using Field = TagSet::Field;

    /** The SHA-256 of a file's bytes. */
    juce::String sha256 (const juce::File& file)
    {
        // sha256sum prints the hash, a space and the path; only the first field is kept.
        return runCommand ("sha256sum " + quoted (file.getFullPathName())).output.upToFirstOccurrenceOf (" ", false, false);
    }

    juce::String utf8 (const char* text)
    {
        return juce::String::fromUTF8 (text);
    }

    juce::StringArray utf8Lines (std::initializer_list<const char*> lines)
    {
        juce::StringArray array;

        for (const auto* line : lines)
            array.add (utf8 (line));

        return array;
    }

    /** A small picture made by ffmpeg, in the format of the file's extension. */
    juce::File makePicture (const juce::File& file)
    {
        // lavfi's colour source gives one 16x16 frame; -y overwrites, and ffmpeg picks the image
        // format from the extension.
        runCommand ("ffmpeg -v error -y -f lavfi -i color=c=orange:s=16x16 -frames:v 1 " + quoted (file.getFullPathName()));
        return file;
    }

    TagSet makeTags (const juce::File& coverFile, const juce::String& mimeType)
    {
        juce::MemoryBlock cover;
        coverFile.loadFileAsData (cover);

        TagSet tags;
        tags.add (Field::title, utf8 ("Sigur Rós"));
        tags.add (Field::artist, utf8 ("坂本龍一"));
        // Two artist entries check that one field holds several values, each kept apart.
        tags.add (Field::artist, utf8 ("Мумий Тролль"));
        tags.add (Field::album, utf8 ("Ágætis byrjun"));
        tags.add (Field::albumArtist, utf8 ("Various Artists"));
        // addPosition splits "3/12" into number and total: ID3-tagged outputs read back as
        // track=3/12, Vorbis comments as track=3 and tracktotal=12.
        tags.addPosition (Field::trackNumber, Field::trackTotal, utf8 ("3/12"));
        tags.addPosition (Field::discNumber, Field::discTotal, utf8 ("1/2"));
        tags.add (Field::date, utf8 ("1999"));
        tags.add (Field::genre, utf8 ("Post-rock"));
        tags.add (Field::composer, utf8 ("Jón Þór Birgisson"));
        tags.add (Field::comment, utf8 ("Recorded in Reykjavík"));
        tags.add (Field::trackGain, utf8 ("-6.50 dB"));
        tags.add (Field::trackPeak, utf8 ("0.988"));
        tags.add (Field::albumGain, utf8 ("-7.10 dB"));
        tags.add (Field::albumPeak, utf8 ("0.999"));
        // The cover's bytes as loaded from disk, so coverByFfmpeg's hash can be compared with the
        // file's.
        tags.offerPicture ({ mimeType, TagPicture::frontCover, "Front", cover });
        return tags;
    }

    /** What mutagen reads from file, as read_tags.py lays it out. */
    juce::StringArray readWithMutagen (const juce::File& file)
    {
        // QEN_TAG_READER gives the script's path; a non-zero exit fails the test and shows
        // whatever the script printed.
        const auto result = runCommand (juce::String ("/usr/bin/python3 ") + quoted (QEN_TAG_READER) + " " + quoted (file.getFullPathName()));
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return juce::StringArray::fromLines (result.output.trim());
    }

    /** The file's tags as ffprobe reads them, the container's and its streams'
        (where Ogg's are): "key=value", keys in lower case.
    */
    juce::StringArray readWithFfprobe (const juce::File& file)
    {
        // -of default=nw=1 prints bare lines with no section wrappers, tags among them as
        // TAG:KEY=value.
        const auto result = runCommand ("ffprobe -v error -show_entries format_tags:stream_tags -of default=nw=1 " + quoted (file.getFullPathName()));
        juce::StringArray tags;

        // Each TAG:KEY=value line becomes key=value: only the key, '=' included, is lower-cased,
        // and the value stays as stored.
        for (const auto& line : juce::StringArray::fromLines (result.output.trim()))
            if (line.startsWith ("TAG:"))
                tags.add (line.fromFirstOccurrenceOf ("TAG:", false, false).upToFirstOccurrenceOf ("=", true, false).toLowerCase()
                          + line.fromFirstOccurrenceOf ("=", false, false));

        return tags;
    }

    /** The SHA-256 of the picture ffmpeg takes out of file, as it is stored. */
    juce::String coverByFfmpeg (const juce::File& file, const juce::String& extension)
    {
        const auto picture = file.getSiblingFile ("extracted" + extension);
        // -map 0:v takes the picture stream, -c copy keeps its bytes as stored, and image2 writes
        // them to one file, which -y overwrites on each call.
        runCommand ("ffmpeg -v error -y -i " + quoted (file.getFullPathName()) + " -map 0:v -c copy -f image2 " + quoted (picture.getFullPathName()));
        return sha256 (picture);
    }

    /** The SHA-256 of the samples sox decodes from file. */
    juce::String samplesOf (const juce::File& file)
    {
        const auto samples = file.withFileExtension (".s32");
        // s32 is headerless 32-bit samples, so the hash compares only the sound, whatever
        // container and tags surround it.
        EXPECT_EQ (runCommand ("sox " + quoted (file.getFullPathName()) + " -t s32 " + quoted (samples.getFullPathName())).exitCode, 0);
        // Guards against two failed decodes hashing equal as empty files.
        EXPECT_GT (samples.getSize(), 0);
        return sha256 (samples);
    }

    struct FamilyCase
    {
        int choice;
        const char* pictureExtension;
        const char* mimeType;
        const char* track; // the track lines mutagen reads, apart by '|'
        const char* disc;
        // Whether mutagen must report the tag as ID3v2.3, as for the WAV and AIFF families.
        bool id3;
        const char* probed; // lines ffprobe reads beside the title, album and genre
    };

    // ffprobe reads a WAV's INFO chunk and then passes its ID3 chunk's text by;
    // INFO has no album artist, and one text per field.
    const FamilyCase families[] = {
        { wav16, ".jpg", "image/jpeg", "track=3/12", "disc=1/2", true, "artist=坂本龍一; Мумий Тролль|track=3|date=1999" },
        { aiff24, ".png", "image/png", "track=3/12", "disc=1/2", true, "album_artist=Various Artists" },
        { flacMedium, ".jpg", "image/jpeg", "track=3|tracktotal=12", "disc=1|disctotal=2", false, "album_artist=Various Artists" },
        { ogg192, ".png", "image/png", "track=3|tracktotal=12", "disc=1|disctotal=2", false, "album_artist=Various Artists" },
    };
}

// Every family of outputs carries every field, text that needs Unicode, and
// the cover's very bytes, where mutagen and ffprobe find them; the samples of
// lossless outputs are those of the source.
TEST (TagWriting, EveryFamilyCarriesEveryField)
{
    const TemporaryFolder folder;
    const TestRegistry registry (Helper::none);
    const auto source = makeSource (folder.getChildFile ("tones.wav"), 44100, 44100, 2, 16);

    for (const auto& family : families)
    {
        // Each family's cover is made in the picture format it stores, so the mime type passed
        // with it matches.
        const auto cover = makePicture (folder.getChildFile (juce::String ("cover") + family.pictureExtension));
        const auto destination = folder.getChildFile (juce::String (family.choice));
        ASSERT_TRUE (destination.createDirectory());

        const auto output = writeOutput (registry, family.choice, source, destination, {}, makeTags (cover, family.mimeType));
        SCOPED_TRACE (output.getFileName());
        ASSERT_TRUE (output.existsAsFile());

        const auto read = readWithMutagen (output);
        auto expected = utf8Lines ({ "title=Sigur Rós", "artist=坂本龍一", "artist=Мумий Тролль", "album=Ágætis byrjun",
                                     "albumartist=Various Artists", "date=1999", "genre=Post-rock",
                                     "composer=Jón Þór Birgisson", "comment=Recorded in Reykjavík" });
        expected.add ("cover=" + sha256 (cover));
        expected.add (juce::String ("cover_mime=") + family.mimeType);
        expected.addTokens (family.track, "|", {});
        expected.addTokens (family.disc, "|", {});

        if (family.id3)
            expected.add ("id3=2.3");

        // contains, not equality: readers may add lines of their own, and only the listed ones are
        // required.
        for (const auto& line : expected)
            EXPECT_TRUE (read.contains (line)) << line << " is not in\n"
                                               << read.joinIntoString ("\n");

        const auto probed = readWithFfprobe (output);

        auto probedLines = utf8Lines ({ "title=Sigur Rós", "album=Ágætis byrjun", "genre=Post-rock" });
        // The probed lines hold non-ASCII text, so they are read as UTF-8 explicitly.
        probedLines.addTokens (juce::CharPointer_UTF8 (family.probed), "|", {});

        for (const auto& line : probedLines)
            EXPECT_TRUE (probed.contains (line)) << line << " is not in\n"
                                                 << probed.joinIntoString ("\n");

        EXPECT_EQ (coverByFfmpeg (output, family.pictureExtension), sha256 (cover));

        // Ogg Vorbis is lossy, so its decoded samples are not compared with the source's.
        if (family.choice != ogg192)
        {
            EXPECT_EQ (samplesOf (output), samplesOf (source));
        }
    }
}

// A source without tags gives outputs without any.
TEST (TagWriting, AnEmptySetWritesNoTag)
{
    const TemporaryFolder folder;
    const TestRegistry registry (Helper::none);
    const auto source = makeSource (folder.getChildFile ("tones.wav"), 4410, 44100, 2, 16);

    for (const auto& family : families)
    {
        const auto destination = folder.getChildFile (juce::String (family.choice));
        ASSERT_TRUE (destination.createDirectory());

        const auto output = writeOutput (registry, family.choice, source, destination);
        SCOPED_TRACE (output.getFileName());
        ASSERT_TRUE (output.existsAsFile());
        // Empty from mutagen means not even the id3=2.3 line, so no empty tag was written either.
        EXPECT_TRUE (readWithMutagen (output).isEmpty()) << readWithMutagen (output).joinIntoString ("\n");
        EXPECT_TRUE (readWithFfprobe (output).isEmpty()) << readWithFfprobe (output).joinIntoString ("\n");
    }
}

// The ID3v2.3 tag an MP3 writer puts first: read as such, Latin-1 where the
// text fits and UTF-16 where it does not, with the cover's bytes.
TEST (Id3Rendering, AnMp3StartingWithTheTagCarriesEveryField)
{
    const TemporaryFolder folder;
    const auto cover = makePicture (folder.getChildFile ("cover.jpg"));
    const auto sound = folder.getChildFile ("sound.mp3");
    // One second of sine encoded by LAME gives a plain MP3 to prepend the rendered tag to.
    runCommand ("ffmpeg -v error -f lavfi -i sine=d=1 -c:a libmp3lame " + quoted (sound.getFullPathName()));

    auto bytes = Id3Rendering::render (makeTags (cover, "image/jpeg"));
    // The tag holds the whole cover, so it must be larger than the cover file.
    ASSERT_GT (bytes.getSize(), (size_t) cover.getSize());
    juce::MemoryBlock mp3;
    ASSERT_TRUE (sound.loadFileAsData (mp3));
    bytes.append (mp3.getData(), mp3.getSize());
    const auto tagged = folder.getChildFile ("tagged.mp3");
    ASSERT_TRUE (tagged.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto read = readWithMutagen (tagged);

    // The encoding_ lines give ID3's text encoding byte: 0 is Latin-1, which the title fits, and 1
    // is UTF-16 with a byte order mark, which the artists need.
    for (const auto& line : utf8Lines ({ "id3=2.3", "title=Sigur Rós", "encoding_title=0", "artist=坂本龍一", "artist=Мумий Тролль",
                                         "encoding_artist=1", "track=3/12", "disc=1/2", "date=1999", "albumartist=Various Artists",
                                         "replaygain_replaygain_track_gain=-6.50 dB" }))
        EXPECT_TRUE (read.contains (line)) << line << " is not in\n"
                                           << read.joinIntoString ("\n");

    EXPECT_TRUE (read.contains ("cover=" + sha256 (cover)));
    EXPECT_TRUE (readWithFfprobe (tagged).contains (utf8 ("title=Sigur Rós")));
    EXPECT_EQ (coverByFfmpeg (tagged, ".jpg"), sha256 (cover));
    // An empty set renders to nothing, not even a tag header.
    EXPECT_EQ (Id3Rendering::render ({}).getSize(), 0u);
}

// The Ogg writer that carries the tags encodes as JUCE's writer did at each
// Ogg choice: the same samples come out of the decoder.
TEST (VorbisWriting, TheSoundIsAsJucesWriterMadeIt)
{
    const TemporaryFolder folder;
    const TestRegistry registry (Helper::none);
    const auto source = makeNoise (folder.getChildFile ("noise.wav"), 3);
    // A reader of the same noise for JUCE's writer; writeFromAudioReader starts at sample 0 each
    // time, so one reader serves every choice.
    const std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (source.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);

    for (const auto choice : { ogg128, ogg192, ogg320 })
    {
        const auto destination = folder.getChildFile (juce::String (choice));
        ASSERT_TRUE (destination.createDirectory());
        const auto ours = writeOutput (registry, choice, source, destination);
        SCOPED_TRACE (juce::String (choice));

        const auto juces = folder.getChildFile ("juce" + juce::String (choice) + ".ogg");
        {
            juce::OggVorbisAudioFormat format;
            // JUCE's own writer at the table row's quality option index, 16 bits and 2 channels;
            // the enclosing block destroys it, which finishes the file before sox decodes it.
            const std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
                juces.createOutputStream().release(), reader->sampleRate, 2, 16, {}, OutputTable::find (choice)->qualityOptionIndex));
            ASSERT_NE (writer, nullptr);
            ASSERT_TRUE (writer->writeFromAudioReader (*reader, 0, -1));
        }

        // Identical decoded samples show that both writers encoded alike at this choice.
        EXPECT_EQ (samplesOf (ours), samplesOf (juces));
    }
}
