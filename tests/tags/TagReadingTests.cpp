/*
 * Checks that tags written by outside tools (mutagen run through Debian's Python, ffmpeg, metaflac
 * and vorbiscomment) are read back as the engine's TagSet fields. Each case runs a shell command
 * that tags a file in a temporary folder, then opens that file through the test registry's reader
 * and compares chosen fields with expected text. A second test does the same for an embedded cover
 * picture and compares its bytes exactly. The helpers below build the shell commands and the
 * Python literals used in them, so tool commands must succeed before any tag is read.
 */
#include "support/SoundFiles.h"
#include "support/TestRegistry.h"

#include "readers/CarriesTags.h"

namespace
{
    using Field = TagSet::Field;

    // Built from UTF-8 bytes, so these three strings carry non-ASCII text through every tool's
    // encoding and back.
    const auto sigurRos = juce::String (juce::CharPointer_UTF8 ("Sigur R\xc3\xb3s"));
    const auto sakamoto = juce::String (juce::CharPointer_UTF8 ("\xe5\x9d\x82\xe6\x9c\xac\xe9\xbe\x8d\xe4\xb8\x80"));
    const auto mumiyTroll = juce::String (juce::CharPointer_UTF8 ("\xd0\x9c\xd1\x83\xd0\xbc\xd0\xb8\xd0\xb9 \xd0\xa2\xd1\x80\xd0\xbe\xd0\xbb\xd0\xbb\xd1\x8c"));

    // Debian's interpreter, which has Debian's mutagen, running a script.
    const juce::String python = "/usr/bin/python3 -c ";

    /** The tags of a file as the reader the engine gets gives them. */
    TagSet readTags (const juce::File& file)
    {
        // Helper::none is the registry's helper setting; the reader is picked by the type the
        // registry reports for the file.
        const qentest::TestRegistry registry (qentest::Helper::none);
        const auto reader = registry.openReader (file, registry.getTypeOf (file));
        // A file with no reader gives an empty TagSet rather than failing here, so the
        // expectations in the tests report the problem.
        return reader != nullptr ? CarriesTags::of (*reader) : TagSet();
    }

    /** A command that tags a copy of source with ffmpeg. */
    juce::String ffmpegTags (const juce::File& source, const juce::File& file, const juce::String& options)
    {
        // -c copy writes the streams through unchanged, so only the tags differ from the source;
        // -y overwrites an existing output and -v error keeps the output to errors.
        return "ffmpeg -v error -y -i " + qentest::quoted (source.getFullPathName()) + " -c copy " + options + " "
             + qentest::quoted (file.getFullPathName());
    }

    // Wraps text as a single-quoted Python literal so paths and tag values can be pasted into the
    // scripts below.
    juce::String pythonString (const juce::String& text)
    {
        // Backslashes are doubled before quotes are escaped; the other order would double the
        // backslash added for each quote. For example, a'b becomes 'a\'b'.
        return "'" + text.replace ("\\", "\\\\").replace ("'", "\\'") + "'";
    }
}

// Files tagged by other programs, each format the application decodes itself:
// the fields that the file's scheme holds come back as ours.
TEST (TagReading, FilesTaggedByOtherPrograms)
{
    const qentest::TemporaryFolder folder;
    const auto wav = qentest::makeSource (folder.getChildFile ("source.wav"), 4410, 44100, 2, 16);
    const auto aiff = qentest::makeSource (folder.getChildFile ("source.aiff"), 4410, 44100, 2, 16);
    const auto mp3 = qentest::makeSource (folder.getChildFile ("source.mp3"), 44100, 44100, 2, 16);
    const auto flac = qentest::makeSource (folder.getChildFile ("source.flac"), 4410, 44100, 2, 16);
    const auto ogg = qentest::makeSource (folder.getChildFile ("source.ogg"), 44100, 44100, 2, 16);
    // Shared ffmpeg options; each ffmpeg case appends its own track or comment options.
    const auto metadata = "-metadata title=" + qentest::quoted (sakamoto) + " -metadata artist=" + qentest::quoted (sigurRos)
                        + " -metadata album=" + qentest::quoted (mumiyTroll) + " -metadata date=1999 -metadata genre=Jazz";

    const auto id3v23 = folder.getChildFile ("utf16.mp3");
    const auto id3v1 = folder.getChildFile ("id3v1.mp3");
    const auto id3Wav = folder.getChildFile ("id3.wav");
    const auto textAiff = folder.getChildFile ("text.aiff");
    // The mutagen scripts rewrite an existing file in place, so they get copies; the ffmpeg,
    // metaflac and vorbiscomment cases create or copy their own outputs.
    ASSERT_TRUE (mp3.copyFileTo (id3v23) && mp3.copyFileTo (id3v1) && wav.copyFileTo (id3Wav) && aiff.copyFileTo (textAiff));
    // encoding=1 makes mutagen write UTF-16 text frames. TRCK "3/12" must split into track number
    // 3 and total 12, and the genre reference "(17)" must resolve through the ID3v1 genre list to
    // "Rock".
    const auto mutagenId3 = "from mutagen.id3 import ID3, TIT2, TPE1, TALB, TRCK, TCON, COMM, TXXX\n"
                            "t = ID3()\n"
                            "t.add(TIT2(encoding=1, text="
                          + pythonString (sakamoto) + "))\n"
                                                      "t.add(TPE1(encoding=1, text="
                          + pythonString (sigurRos) + "))\n"
                                                      "t.add(TALB(encoding=1, text="
                          + pythonString (mumiyTroll) + "))\n"
                                                        "t.add(TRCK(encoding=1, text='3/12'))\n"
                                                        "t.add(TCON(encoding=1, text='(17)'))\n"
                                                        "t.add(COMM(encoding=1, lang='eng', desc='', text='Nice'))\n"
                                                        "t.add(TXXX(encoding=1, desc='REPLAYGAIN_TRACK_GAIN', text='-6.50 dB'))\n"
                                                        "t.save("
                          + pythonString (id3v23.getFullPathName()) + ", v2_version=3)\n";

    // One tagging run: the file it produces, the shell command that produces it, and the first
    // value expected for each listed field.
    struct Case
    {
        juce::File file;
        juce::String command;
        std::vector<std::pair<Field, juce::String>> expected;
    };

    // In the id3v1 case mutagen saves both tag versions (v1=2), then deletes only the ID3v2 tag,
    // so the fields must come from the ID3v1 tag alone. The AIFF case appends NAME, AUTH, ANNO and
    // "(c) " chunks, pads odd-sized text with a zero byte ("Café" is 5 bytes, so it gets 1 pad
    // byte), then rewrites the FORM size as the file length minus 8. The FLAC case sets ARTIST
    // twice and DISCNUMBER as 1/2, and the Ogg case uses the spaced key "ALBUM ARTIST" and
    // DESCRIPTION for the comment.
    const Case cases[] = {
        { id3v23, python + qentest::quoted (mutagenId3), { { Field::title, sakamoto }, { Field::artist, sigurRos }, { Field::album, mumiyTroll }, { Field::trackNumber, "3" }, { Field::trackTotal, "12" }, { Field::genre, "Rock" }, { Field::comment, "Nice" }, { Field::trackGain, "-6.50 dB" } } },
        { folder.getChildFile ("id3v24.mp3"), ffmpegTags (mp3, folder.getChildFile ("id3v24.mp3"), metadata + " -metadata track=4/9"), { { Field::title, sakamoto }, { Field::artist, sigurRos }, { Field::album, mumiyTroll }, { Field::date, "1999" }, { Field::trackTotal, "9" } } },
        { id3v1, python + qentest::quoted ("import mutagen.id3 as id3\nt = id3.ID3()\nt.add(id3.TIT2(text='Old'))\nt.add(id3.TPE1(text='Band'))\n"
                                           "t.add(id3.TCON(text='Rock'))\nt.add(id3.TRCK(text='6'))\nt.save("
                                           + pythonString (id3v1.getFullPathName()) + ", v1=2)\n"
                                                                                      "id3.delete("
                                           + pythonString (id3v1.getFullPathName()) + ", delete_v1=False)\n"),
          { { Field::title, "Old" }, { Field::artist, "Band" }, { Field::genre, "Rock" }, { Field::trackNumber, "6" } } },
        { folder.getChildFile ("info.wav"), ffmpegTags (wav, folder.getChildFile ("info.wav"), metadata + " -metadata comment=Nice -metadata track=5"), { { Field::title, sakamoto }, { Field::artist, sigurRos }, { Field::album, mumiyTroll }, { Field::genre, "Jazz" }, { Field::comment, "Nice" }, { Field::trackNumber, "5" } } },
        { id3Wav, python + qentest::quoted ("import mutagen.id3 as id3, mutagen.wave\nf = mutagen.wave.WAVE(" + pythonString (id3Wav.getFullPathName()) + ")\n"
                                                                                                                                                          "f.add_tags()\nf.tags.add(id3.TIT2(text='Wave'))\nf.tags.add(id3.TPE2(text='Various'))\nf.save()\n"),
          { { Field::title, "Wave" }, { Field::albumArtist, "Various" } } },
        { textAiff, python + qentest::quoted ("import struct\nname = " + pythonString (textAiff.getFullPathName()) + "\nd = open(name, 'rb').read()\n"
                                                                                                                     "for i, t in ((b'NAME', 'Caf\\u00e9'), (b'AUTH', 'Band'), (b'ANNO', 'Nice'), (b'(c) ', '2001 Band')):\n"
                                                                                                                     "    b = t.encode(); d += i + struct.pack('>I', len(b)) + b + b'\\0' * (len(b) % 2)\n"
                                                                                                                     "open(name, 'wb').write(d[:4] + struct.pack('>I', len(d) - 8) + d[8:])\n"),
          { { Field::title, juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")) }, { Field::artist, "Band" }, { Field::comment, "Nice" } } },
        { folder.getChildFile ("id3.aiff"), ffmpegTags (aiff, folder.getChildFile ("id3.aiff"), "-write_id3v2 1 " + metadata), { { Field::title, sakamoto }, { Field::artist, sigurRos }, { Field::genre, "Jazz" } } },
        { folder.getChildFile ("tagged.flac"), "cp " + qentest::quoted (flac.getFullPathName()) + " " + qentest::quoted (folder.getChildFile ("tagged.flac").getFullPathName()) + " && metaflac --set-tag=TITLE=" + qentest::quoted (sakamoto) + " --set-tag=ARTIST=" + qentest::quoted (sigurRos) + " --set-tag=ARTIST=Second --set-tag=ALBUMARTIST=Various --set-tag=TRACKNUMBER=2 --set-tag=TRACKTOTAL=7 --set-tag=DISCNUMBER=1/2 --set-tag=COMPOSER=Someone --set-tag=REPLAYGAIN_ALBUM_PEAK=0.988 " + qentest::quoted (folder.getChildFile ("tagged.flac").getFullPathName()), { { Field::title, sakamoto }, { Field::artist, sigurRos }, { Field::albumArtist, "Various" }, { Field::trackNumber, "2" }, { Field::trackTotal, "7" }, { Field::discNumber, "1" }, { Field::discTotal, "2" }, { Field::composer, "Someone" }, { Field::albumPeak, "0.988" } } },
        { folder.getChildFile ("tagged.ogg"), "cp " + qentest::quoted (ogg.getFullPathName()) + " " + qentest::quoted (folder.getChildFile ("tagged.ogg").getFullPathName()) + " && vorbiscomment -w -t TITLE=" + qentest::quoted (mumiyTroll) + " -t ARTIST=" + qentest::quoted (sigurRos) + " -t 'ALBUM ARTIST=Various' -t DESCRIPTION=Nice -t DATE=2001 " + qentest::quoted (folder.getChildFile ("tagged.ogg").getFullPathName()), { { Field::title, mumiyTroll }, { Field::artist, sigurRos }, { Field::albumArtist, "Various" }, { Field::comment, "Nice" }, { Field::date, "2001" } } },
    };

    // The ASSERT on the exit code ends the test at the first tool that fails, printing its
    // command. The trace labels later failures with the file's name.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName().toStdString());
        ASSERT_EQ (qentest::runCommand (c.command).exitCode, 0) << c.command;
        const auto tags = readTags (c.file);
        EXPECT_FALSE (tags.isUnreadable());

        // Only the first value of each field is compared; fields not listed are not checked. The
        // field is printed as a number on mismatch.
        for (const auto& [field, value] : c.expected)
            EXPECT_EQ (tags.getFirst (field), value) << (int) field;
    }

    // The FLAC file carries two ARTIST entries; both must come back, in the order they were set.
    EXPECT_EQ (readTags (folder.getChildFile ("tagged.flac")).getValues (Field::artist), juce::StringArray (sigurRos, juce::String ("Second")));
}

// The same picture bytes come back from each scheme's way of carrying one.
TEST (TagReading, CoversComeBackWhole)
{
    // 30000 bytes from a fixed seed stand in for the picture, so every scheme must return the
    // stored bytes untouched whatever they contain.
    const qentest::TemporaryFolder folder;
    const auto cover = folder.getChildFile ("cover.png");
    juce::MemoryBlock coverBytes (30000);
    juce::Random (7).fillBitsRandomly (coverBytes.getData(), coverBytes.getSize());
    ASSERT_TRUE (cover.replaceWithData (coverBytes.getData(), coverBytes.getSize()));

    const auto flac = qentest::makeSource (folder.getChildFile ("cover.flac"), 4410, 44100, 2, 16);
    const auto ogg = qentest::makeSource (folder.getChildFile ("cover.ogg"), 44100, 44100, 2, 16);
    const auto mp3 = qentest::makeSource (folder.getChildFile ("cover.mp3"), 44100, 44100, 2, 16);
    // Already quoted as a Python literal for the two mutagen scripts.
    const auto coverPath = pythonString (cover.getFullPathName());

    // The FLAC file gets a back cover (type 4) before the front cover (type 3), so returning the
    // first picture found would fail the checks below. The Ogg case stores a FLAC picture block
    // base64-encoded in METADATA_BLOCK_PICTURE, and the MP3 case stores an APIC frame in ID3v2.3.
    const std::pair<juce::File, juce::String> cases[] = {
        { flac, "metaflac --set-tag=TITLE=T --import-picture-from='4|image/png|back|1x1x24|" + cover.getFullPathName() + "' --import-picture-from='3|image/png|front|1x1x24|" + cover.getFullPathName() + "' " + qentest::quoted (flac.getFullPathName()) },
        { ogg, python + qentest::quoted ("import base64\nfrom mutagen.oggvorbis import OggVorbis\nfrom mutagen.flac import Picture\n"
                                         "p = Picture(); p.type = 3; p.mime = 'image/png'; p.desc = 'front'; p.data = open("
                                         + coverPath + ", 'rb').read()\nf = OggVorbis(" + pythonString (ogg.getFullPathName()) + ")\n"
                                                                                                                                 "f['METADATA_BLOCK_PICTURE'] = [base64.b64encode(p.write()).decode()]\nf.save()\n") },
        { mp3, python + qentest::quoted ("from mutagen.id3 import ID3, APIC\nt = ID3()\nt.add(APIC(encoding=1, mime='image/png', type=3, desc='front', data=open(" + coverPath + ", 'rb').read()))\nt.save(" + pythonString (mp3.getFullPathName()) + ", v2_version=3)\n") },
    };

    for (const auto& [file, command] : cases)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        ASSERT_EQ (qentest::runCommand (command).exitCode, 0) << command;
        const auto tags = readTags (file);
        // Asserted first so the dereferences below only run when a picture exists.
        ASSERT_TRUE (tags.getPicture().has_value());
        EXPECT_EQ (tags.getPicture()->pictureType, TagPicture::frontCover);
        EXPECT_EQ (tags.getPicture()->mimeType, "image/png");
        EXPECT_EQ (tags.getPicture()->description, "front");
        EXPECT_EQ (tags.getPicture()->data, coverBytes);
    }
}
