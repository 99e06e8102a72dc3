#include "HelperProcesses.h"
#include "formats/FormatRegistry.h"
#include "support/TestRegistry.h"
#include "audioformats/DecoderFormat.h"
#include "decoding_client/DecoderReader.h"
#include "readers/CarriesTags.h"
#include "screening/InputScreen.h"
#include "formats/InputType.h"
#include "support/SoundFiles.h"
#include "protocol/SoundRing.h"

#include <atomic>
#include <csignal>
#include <thread>

namespace
{
    constexpr int rate = 44100;
    constexpr juce::int64 sourceFrames = 145530; // 3.3 s, whole in every encoder's records
    constexpr int oneStep = 1 << 16;             // one 16-bit step in 32-bit samples

    const FormatRegistry& getRegistry()
    {
        static const qentest::TestRegistry registry (qentest::Helper::built);
        return registry;
    }

    /** A file made by ffmpeg from a WAV, and what reading it must give. */
    struct Case
    {
        const char* name;
        const char* encoding;
        bool isLossless;
        bool recordsLength; // its length is the source's, lined up with it; else counted, ffmpeg's decode's
        int expectedRate;
        unsigned int expectedBits;
        const char* coding;
    };

    const Case cases[] = {
        { "memo.m4a", "-c:a aac -b:a 128k", false, true, 44100, 32, "AAC" },
        { "track.m4a", "-c:a alac", true, true, 44100, 16, "ALAC" },
        { "note.opus", "-c:a libopus", false, true, 48000, 32, "Opus" },
        { "voice.ogg", "-c:a libopus", false, true, 48000, 32, "Opus" },
        { "clip.webm", "-c:a libvorbis", false, false, 44100, 32, "Vorbis" },
        { "talk.webm", "-c:a libopus", false, true, 48000, 32, "Opus" },
        { "old.WMA", "-c:a wmav2", false, false, 44100, 32, "WMA 2" },
        { "arch.wv", "-c:a wavpack", true, true, 44100, 16, "WavPack" },
        { "arch.mka", "-c:a flac", true, true, 44100, 16, "FLAC" },
        { "radio.aac", "-c:a aac", false, false, 44100, 32, "AAC" },
        { "film.mp4", "-c:a aac -c:v mpeg4", false, true, 44100, 32, "AAC" },
        { "flac.ogg", "-c:a flac", true, true, 44100, 16, "FLAC" },
        { "apple.caf", "-c:a alac", true, true, 44100, 16, "ALAC" },
        // A date in the metadata, which the demuxer writes through glibc's time zone.
        { "dated.mov", "-c:a alac -metadata creation_time=2024-05-01T10:00:00Z", true, true, 44100, 16, "ALAC" },
        { "dolby.ac3", "-c:a ac3", false, false, 44100, 32, "AC-3" },
    };

    void encode (const juce::File& source, const juce::File& file, const juce::String& encoding)
    {
        // A video gets a picture stream too, which the helper never decodes.
        const auto picture = encoding.contains ("-c:v") ? "-f lavfi -i testsrc=size=64x48:rate=10 -shortest " : "";
        const auto result = qentest::runCommand ("ffmpeg -v error -y -i " + qentest::quoted (source.getFullPathName()) + " "
                                                 + picture + encoding + " " + qentest::quoted (file.getFullPathName()));
        ASSERT_EQ (result.exitCode, 0) << file.getFileName();
    }

    /** A source of frames in channels, encoded by ffmpeg into file, which is then
        opened as the engine opens it (a null reader when refused, failing the test).
    */
    std::unique_ptr<juce::AudioFormatReader> makeAndOpen (const juce::File& source, juce::int64 frames, int channels,
                                                          const juce::File& file, const juce::String& encoding)
    {
        qentest::makeSource (source, frames, rate, channels, 16);
        encode (source, file, encoding);

        juce::String refusal;
        auto reader = getRegistry().openReader (file, InputType::decoded, &refusal);
        EXPECT_NE (reader, nullptr) << refusal;
        return reader;
    }

    /** Every frame of a reader as 32-bit integers (floats' bits for a float reader), interleaved. */
    std::vector<int> readAll (juce::AudioFormatReader& reader)
    {
        const auto frames = (int) reader.lengthInSamples;
        juce::AudioBuffer<float> buffer (2, frames);
        const auto ok = reader.read (reinterpret_cast<int* const*> (buffer.getArrayOfWritePointers()), 2, 0, frames, true);
        EXPECT_TRUE (ok);

        std::vector<int> samples;

        for (int i = 0; i < frames; ++i)
            for (int channel = 0; channel < 2; ++channel)
                samples.push_back (reinterpret_cast<const int*> (buffer.getReadPointer (channel))[i]);

        return samples;
    }

    std::vector<int> toIntegers (const std::vector<int>& floatBits)
    {
        std::vector<int> samples;

        for (const auto bits : floatBits)
        {
            float value;
            std::memcpy (&value, &bits, sizeof (value));
            samples.push_back ((int) juce::jlimit (-2147483648.0, 2147483647.0, std::round ((double) value * 2147483648.0)));
        }

        return samples;
    }

    /** The largest difference between samples and the start of a reference at least as long. */
    int largestDifference (const std::vector<int>& samples, const std::vector<int>& reference)
    {
        auto worst = 0;

        for (size_t i = 0; i < samples.size() && i < reference.size(); ++i)
            worst = juce::jmax (worst, std::abs (samples[i] - reference[i]));

        return worst;
    }

    class DecoderReadingTest : public ::testing::TestWithParam<Case>
    {
    protected:
        void SetUp() override
        {
            qentest::makeSource (source, sourceFrames, rate, 2, 16);
            encode (source, file, GetParam().encoding);
        }

        qentest::TemporaryFolder folder;
        juce::File source = folder.getChildFile ("source.wav");
        juce::File file = folder.getChildFile (GetParam().name);
    };
}

TEST_P (DecoderReadingTest, GivesTheSoundTheFileHolds)
{
    const auto& c = GetParam();
    const auto type = getRegistry().getTypeOf (file);
    juce::String refusal;
    const auto reader = getRegistry().openReader (file, type, &refusal);
    ASSERT_NE (reader, nullptr) << refusal;

    EXPECT_EQ (reader->sampleRate, c.expectedRate);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, c.expectedBits);
    EXPECT_EQ (reader->usesFloatingPointData, ! c.isLossless);
    EXPECT_EQ (reader->metadataValues[DecoderReader::codingKey], c.coding);

    if (c.recordsLength)
    {
        EXPECT_EQ (reader->lengthInSamples, juce::roundToInt ((double) sourceFrames * c.expectedRate / rate));
    }

    auto samples = readAll (*reader);

    if (c.isLossless)
    {
        EXPECT_EQ (samples, qentest::decodeStereo (source));
        return;
    }

    // ffmpeg's own decode, over the length the file records, or all of it where
    // the length was counted.
    samples = toIntegers (samples);
    const auto reference = qentest::decodeWithFfmpeg (file);
    ASSERT_GE (reference.size(), samples.size());

    if (! c.recordsLength)
    {
        EXPECT_EQ (samples.size(), reference.size());
    }

    EXPECT_LE (largestDifference (samples, reference), oneStep);
}

INSTANTIATE_TEST_SUITE_P (NewFormats, DecoderReadingTest, ::testing::ValuesIn (cases),
                          [] (const auto& test) { return juce::String (test.param.name).replace (".", "_").toStdString(); });

//==============================================================================
namespace
{
    // ffmpeg's AAC encoder starts with one frame of priming and fills the last
    // frame with padding: 144 frames of 1024 hold the source.
    constexpr juce::int64 aacPriming = 1024;
    constexpr juce::int64 aacPadding = 144 * 1024 - aacPriming - sourceFrames;

    /** An MP4 without an edit list whose gapless tag says priming and samples, and what reading it must give. */
    struct TagCase
    {
        const char* name;
        bool isFreeform; // iTunes's "----" atom, else the mdta key ffmpeg's use_metadata_tags writes
        juce::int64 priming;
        juce::int64 samples;
        juce::int64 expectedFrames;
        bool isLinedUp; // the priming is dropped: the sound starts where the source starts
    };

    // Where the tag is not borne out, the length is the file's timeline after
    // the priming FFmpeg drops; ffmpeg's muxer ends it where the source ends.
    const TagCase tagCases[] = {
        { "iTunes_tag", true, aacPriming, sourceFrames, sourceFrames, true },
        { "tag_shorter_than_stream", true, aacPriming, sourceFrames - 4410, sourceFrames - 4410, true },
        { "count_of_zero", true, aacPriming, 0, sourceFrames, true },
        { "count_beyond_the_stream", true, aacPriming, juce::int64 (1) << 40, sourceFrames, true },
        { "priming_FFmpeg_ignores", true, 20000, sourceFrames, sourceFrames + aacPriming, false },
        { "mdta_key", false, aacPriming, sourceFrames, sourceFrames + aacPriming, false },
    };

    juce::String makeTagValue (const TagCase& c)
    {
        return juce::String::formatted (" 00000000 %08llX %08llX %016llX 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000",
                                        (unsigned long long) c.priming, (unsigned long long) aacPadding, (unsigned long long) c.samples);
    }

    std::string toBigEndian (juce::uint32 value)
    {
        const char bytes[] = { (char) (value >> 24), (char) (value >> 16), (char) (value >> 8), (char) value };
        return { bytes, sizeof (bytes) };
    }

    std::string makeAtom (const char* type, const std::string& payload)
    {
        return toBigEndian ((juce::uint32) (8 + payload.size())) + type + payload;
    }

    /** Where the atom of a type starts among the atoms from begin to end; npos when it is not there. */
    size_t findAtom (const std::string& bytes, size_t begin, size_t end, const char* type)
    {
        for (auto at = begin; at + 8 <= end;)
        {
            const auto size = juce::ByteOrder::bigEndianInt (bytes.data() + at);

            if (bytes.compare (at + 4, 4, type) == 0)
                return at;

            if (size < 8)
                break;

            at += size;
        }

        return std::string::npos;
    }

    /** Adds a freeform tag as iTunes writes it, at the end of moov/udta/meta/ilst,
        growing each of those atoms. ffmpeg writes moov last, so no sample moves.
    */
    void addFreeformTag (const juce::File& file, const char* name, const juce::String& value)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        std::string bytes (static_cast<const char*> (data.getData()), data.getSize());

        const std::string noFlags (4, '\0');
        const auto tag = makeAtom ("----", makeAtom ("mean", noFlags + "com.apple.iTunes") + makeAtom ("name", noFlags + name)
                                               + makeAtom ("data", toBigEndian (1) + noFlags + value.toStdString()));

        // Each atom on the way, and where its children start after its header.
        const std::pair<const char*, size_t> path[] = { { "moov", 8 }, { "udta", 8 }, { "meta", 12 }, { "ilst", 8 } };
        auto begin = (size_t) 0, end = bytes.size();

        for (const auto& [type, header] : path)
        {
            const auto at = findAtom (bytes, begin, end, type);
            ASSERT_NE (at, std::string::npos) << type;

            end = at + juce::ByteOrder::bigEndianInt (bytes.data() + at);
            ASSERT_TRUE (type != path[0].first || end == bytes.size()) << "moov is not last: growing it would move the samples";
            bytes.replace (at, 4, toBigEndian ((juce::uint32) (end - at + tag.size())));
            begin = at + header;
        }

        bytes.insert (end, tag);
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    }

    class TaggedGaplessTest : public ::testing::TestWithParam<TagCase>
    {
    protected:
        void SetUp() override
        {
            const auto& c = GetParam();
            qentest::makeSource (source, sourceFrames, rate, 2, 16);
            encode (source, linedUp, "-c:a aac -b:a 128k");

            const auto mdtaKey = "-movflags use_metadata_tags -metadata iTunSMPB=" + qentest::quoted (makeTagValue (c));
            encode (source, file, "-c:a aac -b:a 128k -use_editlist 0 " + juce::String (c.isFreeform ? "" : mdtaKey));

            if (c.isFreeform)
                addFreeformTag (file, "iTunSMPB", makeTagValue (c));
        }

        qentest::TemporaryFolder folder;
        juce::File source = folder.getChildFile ("source.wav");
        juce::File linedUp = folder.getChildFile ("edit list.m4a");
        juce::File file = folder.getChildFile ("tagged.m4a");
    };
}

TEST_P (TaggedGaplessTest, ReadsAsLongAsTheTagSaysWhereFFmpegBearsItOut)
{
    const auto& c = GetParam();

    // Both forms reach FFmpeg's metadata as the same tag; only the freeform
    // atom's priming is dropped by its reading.
    const auto probed = qentest::runCommand ("ffprobe -v error -show_entries format_tags=iTunSMPB -of default=nw=1:nk=1 "
                                             + qentest::quoted (file.getFullPathName()));
    ASSERT_EQ (probed.output.trim(), makeTagValue (c).trim());

    juce::String refusal;
    const auto reader = getRegistry().openReader (file, InputType::decoded, &refusal);
    ASSERT_NE (reader, nullptr) << refusal;
    EXPECT_EQ (reader->lengthInSamples, c.expectedFrames);

    const auto samples = toIntegers (readAll (*reader));
    ASSERT_EQ (samples.size(), (size_t) c.expectedFrames * 2);

    // The same AAC stream as ffmpeg reads it: through an edit list that drops
    // the priming, or, where none is dropped, from the stream's first frame.
    const auto reference = qentest::decodeWithFfmpeg (c.isLinedUp ? linedUp : file);
    ASSERT_GE (reference.size(), samples.size());
    EXPECT_LE (largestDifference (samples, reference), oneStep);

    if (c.isLinedUp)
    {
        // The source's tones near full scale from the first frame on, not a frame of priming.
        auto loudest = 0.0;

        for (size_t i = 0; i < (size_t) aacPriming * 2; ++i)
            loudest = std::max (loudest, std::abs ((double) samples[i]));

        EXPECT_GT (loudest, 0.5 * 2147483648.0);
    }
}

INSTANTIATE_TEST_SUITE_P (Mp4, TaggedGaplessTest, ::testing::ValuesIn (tagCases),
                          [] (const auto& test) { return std::string (test.param.name); });

//==============================================================================
namespace
{
    /** A file ffmpeg tags, with the cover as FFmpeg's muxer of its type carries one. */
    struct TaggedCase
    {
        const char* name;
        const char* encoding;
        enum Cover
        {
            none,
            attached,      // a picture stream marked as attached
            vorbisComment, // a METADATA_BLOCK_PICTURE comment
            asfPicture     // a WM/Picture attribute, which ffmpeg does not write: mutagen adds it
        } cover;
        bool carriesTrackTotal;
    };

    const TaggedCase taggedCases[] = {
        { "tagged.m4a", "-c:a aac", TaggedCase::attached, true },
        { "tagged.opus", "-c:a libopus", TaggedCase::vorbisComment, true },
        { "tagged.wma", "-c:a wmav2", TaggedCase::asfPicture, true },
        { "tagged.webm", "-c:a libopus", TaggedCase::none, true },
    };

    /** A FLAC picture block, as a Vorbis comment carries it in base 64. */
    juce::String makePictureComment (const juce::MemoryBlock& png)
    {
        juce::MemoryOutputStream block;
        const juce::String mimeType ("image/png");

        for (const auto value : { TagPicture::frontCover, mimeType.length() })
            block.writeIntBigEndian (value);

        block << mimeType;

        for (const auto value : { 0, 16, 16, 24, 0, (int) png.getSize() })
            block.writeIntBigEndian (value);

        block << png;
        return juce::Base64::toBase64 (block.getData(), block.getDataSize());
    }

    class TaggedFileTest : public ::testing::TestWithParam<TaggedCase>
    {
    protected:
        void SetUp() override
        {
            const auto made = qentest::runCommand ("ffmpeg -v error -y -f lavfi -i testsrc=size=16x16:rate=1 -frames:v 1 "
                                                   + qentest::quoted (cover.getFullPathName()));
            ASSERT_EQ (made.exitCode, 0);
            ASSERT_TRUE (cover.loadFileAsData (coverBytes));

            const auto& c = GetParam();
            const auto picture = c.cover == TaggedCase::attached      ? "-i " + qentest::quoted (cover.getFullPathName()) + " -map 0:a -map 1 -codec:v copy -disposition:v attached_pic "
                               : c.cover == TaggedCase::vorbisComment ? "-metadata METADATA_BLOCK_PICTURE=" + makePictureComment (coverBytes) + " "
                                                                      : juce::String();
            const juce::String tags ("-metadata title='A Song' -metadata artist='The Band' -metadata album='First Album' "
                                     "-metadata album_artist='Various' -metadata track=3/12 -metadata disc=1/2 "
                                     "-metadata date=2021 -metadata genre=Rock ");
            qentest::makeSource (source, sourceFrames, rate, 2, 16);
            encode (source, file, picture + tags + c.encoding);

            if (c.cover == TaggedCase::asfPicture)
                addAsfPicture();
        }

        /** The cover as a front cover in a WM/Picture attribute: its role, its size, its
            MIME type and an empty description in UTF-16, then its bytes. Debian's
            interpreter is named, since its package is what provides mutagen.
        */
        void addAsfPicture()
        {
            const auto script = "import struct, sys\n"
                                "from mutagen.asf import ASF, ASFByteArrayAttribute\n"
                                "data = open(sys.argv[2], 'rb').read()\n"
                                "f = ASF(sys.argv[1])\n"
                                "f['WM/Picture'] = [ASFByteArrayAttribute(struct.pack('<BI', 3, len(data))"
                                " + 'image/png\\0\\0'.encode('utf-16-le') + data)]\n"
                                "f.save()\n";
            const auto added = qentest::runCommand ("/usr/bin/python3 -c " + qentest::quoted (script) + " "
                                                    + qentest::quoted (file.getFullPathName()) + " " + qentest::quoted (cover.getFullPathName()));
            ASSERT_EQ (added.exitCode, 0) << "python3-mutagen is needed";
        }

        qentest::TemporaryFolder folder;
        juce::File source = folder.getChildFile ("source.wav");
        juce::File cover = folder.getChildFile ("cover.png");
        juce::File file = folder.getChildFile (GetParam().name);
        juce::MemoryBlock coverBytes;
    };
}

TEST_P (TaggedFileTest, CarriesWhatFFmpegReadsAndTheCoverBytes)
{
    using Field = TagSet::Field;
    juce::String refusal;
    const auto reader = getRegistry().openReader (file, InputType::decoded, &refusal);
    ASSERT_NE (reader, nullptr) << refusal;

    const auto tags = CarriesTags::of (*reader);
    const std::pair<Field, const char*> expected[] = {
        { Field::title, "A Song" }, { Field::artist, "The Band" }, { Field::album, "First Album" }, { Field::albumArtist, "Various" }, { Field::trackNumber, "3" }, { Field::discNumber, "1" }, { Field::date, "2021" }, { Field::genre, "Rock" }
    };

    for (const auto& [field, value] : expected)
        EXPECT_EQ (tags.getValues (field), juce::StringArray (value)) << (int) field;

    if (GetParam().carriesTrackTotal)
    {
        EXPECT_EQ (tags.getFirst (Field::trackTotal), "12");
    }

    if (GetParam().cover == TaggedCase::none)
        EXPECT_FALSE (tags.getPicture().has_value());
    else
    {
        ASSERT_TRUE (tags.getPicture().has_value());
        EXPECT_EQ (tags.getPicture()->mimeType, "image/png");
        EXPECT_EQ (tags.getPicture()->pictureType, TagPicture::frontCover);
        EXPECT_EQ (tags.getPicture()->data, coverBytes);
    }

    // The tags come before the sound and take nothing from it.
    EXPECT_EQ (readAll (*reader).size(), (size_t) reader->lengthInSamples * 2);
}

INSTANTIATE_TEST_SUITE_P (DecoderReading, TaggedFileTest, ::testing::ValuesIn (taggedCases),
                          [] (const auto& test) { return juce::File::createLegalFileName (test.param.name).replace (".", "_").toStdString(); });

// A cover past the bound every output can carry, and one that declares 100 MB
// in a file of a few kilobytes (from the corpus): the tags come without it,
// and the sound reads whole.
TEST (DecoderReading, APictureOverItsBoundIsDroppedWholeAndTheSoundStillReads)
{
    qentest::TemporaryFolder folder;
    const auto source = folder.getChildFile ("source.wav");
    const auto noise = folder.getChildFile ("noise.png");
    const auto large = folder.getChildFile ("large cover.m4a");
    qentest::makeSource (source, sourceFrames, rate, 2, 16);

    // Noise does not compress: 2700 by 2700 pixels make a PNG of about 17.5 MB.
    const auto made = qentest::runCommand ("ffmpeg -v error -f lavfi -i \"nullsrc=s=2700x2700,geq=lum='random(1)*255':cb='random(2)*255':"
                                           "cr='random(3)*255',format=rgb24\" -frames:v 1 "
                                           + qentest::quoted (noise.getFullPathName()));
    ASSERT_EQ (made.exitCode, 0);
    ASSERT_GT ((size_t) noise.getSize(), TagSet::maxPictureBytes);
    encode (source, large, "-i " + qentest::quoted (noise.getFullPathName()) + " -map 0:a -map 1 -codec:v copy -disposition:v attached_pic -metadata title=Large -c:a aac");

    const std::pair<juce::File, const char*> cases[] = {
        { large, "Large" },
        { juce::File (QEN_CORPUS_FOLDER).getChildFile ("decoded/valid_covr_100mb.m4a"), "Tagged" },
    };

    for (const auto& [file, title] : cases)
    {
        juce::String refusal;
        const auto reader = getRegistry().openReader (file, InputType::decoded, &refusal);
        ASSERT_NE (reader, nullptr) << refusal;

        const auto tags = CarriesTags::of (*reader);
        EXPECT_EQ (tags.getFirst (TagSet::Field::title), title);
        EXPECT_FALSE (tags.getPicture().has_value()) << file.getFileName();
        EXPECT_EQ (readAll (*reader).size(), (size_t) reader->lengthInSamples * 2);
    }
}

//==============================================================================
TEST (DecoderReading, AFileWithoutSoundIsRefusedWithThatReason)
{
    qentest::TemporaryFolder folder;
    const auto file = folder.getChildFile ("silent film.mp4");
    ASSERT_EQ (qentest::runCommand ("ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=10 -t 1 -c:v mpeg4 "
                                    + qentest::quoted (file.getFullPathName()))
                   .exitCode,
               0);

    juce::String refusal;
    EXPECT_EQ (getRegistry().openReader (file, InputType::decoded, &refusal), nullptr);
    EXPECT_EQ (refusal, "No sound in this file");
}

TEST (DecoderReading, WithoutTheHelperItsTypesAreNotOffered)
{
    const qentest::TestRegistry withoutHelper (qentest::Helper::none);

    for (const auto* name : { "a.m4a", "b.OPUS", "c.mkv" })
    {
        EXPECT_EQ (withoutHelper.getTypeOf (juce::File ("/" + juce::String (name))), InputType::unknown) << name;
        EXPECT_EQ (getRegistry().getTypeOf (juce::File ("/" + juce::String (name))), InputType::decoded) << name;
    }
}

namespace
{
    struct KilledHelper
    {
        const char* name;
        std::function<juce::StringArray()> find;
        const char* failure;
    };

    const KilledHelper killedHelpers[] = {
        { "decode", qentest::findHelperDecodes, "the decoder was killed (signal 9)" },
        { "server", qentest::findHelperServers, "the decoder stopped unexpectedly" },
    };
}

class KilledHelperTest : public ::testing::TestWithParam<KilledHelper>
{};

// A killed decode, or a killed server with every decode it ran, fails the file
// being read and nothing else: the next file is read by a server started anew.
TEST_P (KilledHelperTest, FailsTheReadWithTheReasonAndTheNextFileReads)
{
    qentest::TemporaryFolder folder;
    const auto file = folder.getChildFile ("long.m4a");
    const auto reader = makeAndOpen (folder.getChildFile ("long.wav"), 60 * rate, 2, file, "-c:a alac");
    ASSERT_NE (reader, nullptr);

    juce::AudioBuffer<float> buffer (2, 4096);
    auto* const* channels = reinterpret_cast<int* const*> (buffer.getArrayOfWritePointers());
    ASSERT_TRUE (reader->read (channels, 2, 0, 4096, true));

    const auto helpers = GetParam().find();
    ASSERT_EQ (helpers.size(), 1);
    ::kill (helpers[0].getIntValue(), SIGKILL);

    auto failed = false;

    for (juce::int64 position = 4096; position < reader->lengthInSamples && ! failed; position += 4096)
        failed = ! reader->readSamples (channels, 2, 0, position, 4096);

    EXPECT_TRUE (failed);
    EXPECT_EQ (dynamic_cast<const ReportsReadFailure&> (*reader).getReadFailure(), GetParam().failure);
    EXPECT_TRUE (qentest::findHelperDecodes().isEmpty());

    const auto next = getRegistry().openReader (file, InputType::decoded);
    ASSERT_NE (next, nullptr);
    EXPECT_EQ (readAll (*next).size(), (size_t) next->lengthInSamples * 2);
}

INSTANTIATE_TEST_SUITE_P (DecoderReading, KilledHelperTest, ::testing::ValuesIn (killedHelpers),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

namespace
{
    /** Waits until the only decode running has stopped itself; its process, or 0. */
    pid_t waitForHeldDecode()
    {
        for (int attempt = 0; attempt < 3000; ++attempt)
        {
            const auto decodes = qentest::findHelperDecodes();
            const auto state = decodes.size() == 1 ? juce::File ("/proc/" + decodes[0] + "/stat").loadFileAsString() : juce::String();

            if (state.fromLastOccurrenceOf (")", false, false).trim().startsWithChar ('T'))
                return decodes[0].getIntValue();

            juce::Thread::sleep (10);
        }

        return 0;
    }
}

// A decode held between its last write and its exit while the engine reads on:
// the engine's count of what it read waits unread when the decode exits, which
// resets their socket ahead of the decode's last counts. The file still reads
// whole, and letting go of the decode then reports nothing.
TEST (DecoderReading, ADecodeEndingWithTheEnginesCountUnreadStillReadsWhole)
{
    // Mono, its sound (1,000,000 bytes) fits the ring: the decode writes it all
    // without waiting, its counts about every 256 KB, then holds.
    constexpr juce::int64 frames = 250000;
    qentest::TemporaryFolder folder;
    const auto file = folder.getChildFile ("mono.m4a");
    ASSERT_NE (makeAndOpen (folder.getChildFile ("mono.wav"), frames, 1, file, "-c:a alac"), nullptr);

    // A server of its own, whose decodes hold themselves as they exit.
    ::setenv ("LD_PRELOAD", QEN_HELD_EXIT_LIBRARY, 1);
    const qentest::TestRegistry registry (qentest::Helper::built);
    auto reader = registry.openReader (file, InputType::decoded);
    ::unsetenv ("LD_PRELOAD");
    ASSERT_NE (reader, nullptr);

    const auto decode = waitForHeldDecode();
    ASSERT_GT (decode, 0);

    // 600,000 bytes read: more than half the ring, so the engine says so, and
    // short of the last counts. Then the decode ends.
    constexpr int firstPart = 150000;
    std::vector<int> samples ((size_t) frames);
    int* const start[] = { samples.data() };
    ASSERT_TRUE (reader->read (start, 1, 0, firstPart, false));

    ::kill (decode, SIGCONT);

    for (int attempt = 0; attempt < 3000 && ! qentest::findHelperDecodes().isEmpty(); ++attempt)
        juce::Thread::sleep (10);

    int* const rest[] = { samples.data() + firstPart };
    EXPECT_TRUE (reader->read (rest, 1, firstPart, (int) frames - firstPart, false));
    EXPECT_EQ (dynamic_cast<const ReportsReadFailure&> (*reader).getReadFailure(), "");
}

// Files read one after another, and at once, share one server: FFmpeg's
// libraries are loaded once, not for every file.
TEST (DecoderReading, OneServerDecodesEveryFile)
{
    qentest::TemporaryFolder folder;
    const auto file = folder.getChildFile ("track.m4a");
    ASSERT_NE (makeAndOpen (folder.getChildFile ("source.wav"), sourceFrames, 2, file, "-c:a alac"), nullptr);

    std::vector<std::unique_ptr<juce::AudioFormatReader>> readers;

    for (int i = 0; i < 3; ++i)
        readers.push_back (getRegistry().openReader (file, InputType::decoded));

    EXPECT_EQ (qentest::findHelperServers().size(), 1);
    EXPECT_EQ (qentest::findHelperDecodes().size(), 3);

    for (auto& reader : readers)
    {
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (readAll (*reader).size(), (size_t) sourceFrames * 2);
    }

    readers.clear();
    EXPECT_EQ (qentest::findHelperServers().size(), 1);
    EXPECT_TRUE (qentest::findHelperDecodes().isEmpty());
}

TEST (DecoderReading, ReadingBackStartsTheHelperAgainAndGivesTheSameSound)
{
    qentest::TemporaryFolder folder;
    const auto reader = makeAndOpen (folder.getChildFile ("source.wav"), sourceFrames, 2, folder.getChildFile ("track.m4a"), "-c:a alac");
    ASSERT_NE (reader, nullptr);

    const auto first = readAll (*reader);
    EXPECT_EQ (readAll (*reader), first);
}

// A garbled AC-3 stream in which the demuxer's parser meets E-AC-3 frames: the
// stream's codec changes while its frames are counted from the packets, which
// once crashed the helper. It decodes, the changed frames concealed.
TEST (DecoderReading, AStreamWhoseCodecChangesIsCountedByDecoding)
{
    const auto file = juce::File (QEN_TEST_DATA).getChildFile ("ac3-then-eac3.ac3");
    juce::String refusal;
    const auto reader = getRegistry().openReader (file, getRegistry().getTypeOf (file), &refusal);
    ASSERT_NE (reader, nullptr) << refusal;
    EXPECT_EQ (readAll (*reader).size(), (size_t) reader->lengthInSamples * 2);
}

TEST (DecoderReading, TheHostileCorpusLeavesTheProgramAlive)
{
    const auto files = juce::File (QEN_CORPUS_FOLDER).getChildFile ("decoded").findChildFiles (juce::File::findFiles, false);
    ASSERT_FALSE (files.isEmpty());

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        const auto reader = getRegistry().openReader (file, getRegistry().getTypeOf (file));

        // Whole files read to their end; damaged ones may be refused, or fail
        // where their sound stops, but nothing else.
        if (file.getFileName().startsWith ("valid_"))
        {
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (readAll (*reader).size(), (size_t) reader->lengthInSamples * 2);
        }
        else if (reader != nullptr)
        {
            juce::AudioBuffer<float> buffer (2, 8192);

            for (juce::int64 position = 0; position < reader->lengthInSamples; position += buffer.getNumSamples())
                reader->read (&buffer, 0, buffer.getNumSamples(), position, true, true);
        }
    }

    EXPECT_TRUE (qentest::findHelperDecodes().isEmpty());
}

// Several readers at once, beside a busy core: how the helpers' ends and the
// engine's interleave then must not fail a valid file.
TEST (DecoderReading, ReadersAtOnceOnABusyMachineReadEveryValidFileWhole)
{
    juce::Array<juce::File> valid;

    for (const auto& file : juce::File (QEN_CORPUS_FOLDER).getChildFile ("decoded").findChildFiles (juce::File::findFiles, false))
        if (file.getFileName().startsWith ("valid_"))
            valid.add (file);

    ASSERT_FALSE (valid.isEmpty());

    std::atomic<bool> done { false };
    std::thread busy ([&] { while (! done) {} });
    std::vector<std::thread> readers;

    for (int reader = 0; reader < 4; ++reader)
    {
        readers.emplace_back ([&, reader] {
            for (int i = 0; i < valid.size(); ++i)
            {
                const auto& file = valid[(i + reader * 5) % valid.size()];
                const auto opened = getRegistry().openReader (file, getRegistry().getTypeOf (file));

                if (opened == nullptr || readAll (*opened).size() != (size_t) opened->lengthInSamples * 2)
                    ADD_FAILURE() << file.getFileName();
            }
        });
    }

    for (auto& reader : readers)
        reader.join();

    done = true;
    busy.join();
}

TEST (DecoderReading, KnownSurroundIsMixedDownWithTheStandardCoefficients)
{
    qentest::TemporaryFolder folder;
    const auto file = folder.getChildFile ("surround.mka");
    const auto reader = makeAndOpen (folder.getChildFile ("surround.wav"), rate, 6, file, "-c:a flac -channel_layout 5.1");
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);

    // ffmpeg's own downmix of the same layout, through the same library.
    const auto mixed = qentest::runCommand ("ffmpeg -v error -i " + qentest::quoted (file.getFullPathName())
                                            + " -ac 2 -c:a pcm_s32le " + qentest::quoted (folder.getChildFile ("mixed.wav").getFullPathName()));
    ASSERT_EQ (mixed.exitCode, 0);
    EXPECT_EQ (readAll (*reader), qentest::decodeStereo (folder.getChildFile ("mixed.wav")));
}

TEST (DecoderReading, ChannelsInNoKnownLayoutKeepTheFirstTwo)
{
    // Matroska keeps no layout for PCM: four channels in no known order.
    qentest::TemporaryFolder folder;
    const auto source = folder.getChildFile ("four.wav");
    const auto reader = makeAndOpen (source, rate, 4, folder.getChildFile ("four.mkv"), "-c:a pcm_s16le");
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (readAll (*reader), qentest::decodeStereo (source));
}
