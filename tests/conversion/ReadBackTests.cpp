/*
 * Each test converts a noise WAV with a hook on the converter that runs after the writer finishes
 * and before the file is read back. The fault test injects one damage through that hook and
 * expects the output to fail with the read-back reason, the entry to stay listed and the
 * destination to be empty. The intact test counts the hook's calls and expects every table row to
 * read back and leave one file under its final name. The helpers work on the output's own
 * descriptor with pread, pwrite and ftruncate, so the damage lands in the very file the converter
 * holds open.
 */
#include "support/ConversionTestSupport.h"

#include "output/OutputChoice.h"
#include "output/OutputTable.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace qentest;

namespace
{
    // Five seconds, the length the silent FLAC is made with.
    constexpr int seconds = 5;
    // The prefix every read-back failure must start with.
    constexpr auto readBackFailure = "The written file did not read back: ";

    juce::int64 sizeOf (int descriptor)
    {
        struct stat status;
        // A failed fstat counts as an empty file, so readAll then reads nothing.
        return ::fstat (descriptor, &status) == 0 ? (juce::int64) status.st_size : 0;
    }

    juce::MemoryBlock readAll (int descriptor, juce::int64 from = 0)
    {
        // Clamped at zero when from lies past the end of the file.
        juce::MemoryBlock bytes ((size_t) juce::jmax ((juce::int64) 0, sizeOf (descriptor) - from));
        // pread at an offset leaves the descriptor's position unchanged.
        EXPECT_EQ (::pread (descriptor, bytes.getData(), bytes.getSize(), (off_t) from), (ssize_t) bytes.getSize());
        return bytes;
    }

    void replaceAll (int descriptor, const juce::MemoryBlock& bytes, juce::int64 at = 0)
    {
        EXPECT_EQ (::pwrite (descriptor, bytes.getData(), bytes.getSize(), (off_t) at), (ssize_t) bytes.getSize());
        // Truncating right after the write drops any old tail: 100 bytes written at 0 over 150
        // leave a 100-byte file.
        EXPECT_EQ (::ftruncate (descriptor, (off_t) (at + (juce::int64) bytes.getSize())), 0);
    }

    /** One byte in the middle of the file inverted: inside the sound data, a FLAC frame or an Ogg page. */
    void flipMiddleByte (OutputFile& file)
    {
        // The midpoint of the current size, in the sound data for these outputs.
        const auto at = (off_t) (sizeOf (file.getDescriptor()) / 2);
        unsigned char byte = 0;
        ASSERT_EQ (::pread (file.getDescriptor(), &byte, 1, at), 1);
        // Inverting every bit guarantees the byte differs from what it was.
        byte = (unsigned char) ~byte;
        ASSERT_EQ (::pwrite (file.getDescriptor(), &byte, 1, at), 1);
    }

    /** One write of the output stream's buffer lost: the bytes after it move up. */
    void dropOneWrite (OutputFile& file)
    {
        constexpr juce::int64 writeBytes = 16384;
        // The midpoint rounded down to a whole write: for 100000 bytes, 50000 becomes 49152, the
        // bytes from 65536 on move to 49152, and the file shrinks by 16384.
        const auto from = sizeOf (file.getDescriptor()) / 2 / writeBytes * writeBytes;
        replaceAll (file.getDescriptor(), readAll (file.getDescriptor(), from + writeBytes), from);
    }

    /** The WAV's data chunk (and its RIFF) declares a second more than the file holds. */
    void declareMoreFrames (OutputFile& file)
    {
        auto bytes = readAll (file.getDescriptor());
        auto* data = static_cast<char*> (bytes.getData());
        const auto header = std::string_view (data, juce::jmin ((size_t) 4096, bytes.getSize()));
        // The data chunk's size field follows its four-letter id, searched for in the first 4096
        // bytes.
        const auto chunk = header.find ("data") + 4;
        ASSERT_LT (chunk, bytes.getSize());
        // One second of 44100 Hz stereo 16-bit, four bytes per frame: 176400 bytes.
        const juce::uint32 more = 44100 * 4;

        // Offset 4 is the RIFF size; both fields are read little-endian, raised and stored back
        // little-endian.
        for (const size_t field : { (size_t) 4, chunk })
        {
            const auto value = juce::ByteOrder::swapIfBigEndian (juce::ByteOrder::littleEndianInt (data + field) + more);
            std::memcpy (data + field, &value, 4);
        }

        replaceAll (file.getDescriptor(), bytes);
    }

    /** The FLAC replaced by one of silence, of the same length and depth: valid in
        every way but its samples.
    */
    void replaceBySilence (OutputFile& file)
    {
        const TemporaryFolder folder;
        const auto silence = folder.getChildFile ("silence.flac");
        // sox -n makes silence, trimmed to the same length, rate, channels and depth as the noise.
        ASSERT_EQ (runCommand ("sox -n -r 44100 -c 2 -b 16 " + quoted (silence.getFullPathName()) + " trim 0 "
                               + juce::String (seconds))
                       .exitCode,
                   0);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (silence.loadFileAsData (bytes));
        replaceAll (file.getDescriptor(), bytes);
    }

    struct Fault
    {
        const char* name;
        int choice;
        std::function<void (OutputFile&)> inject;
    };

    // Each case pairs a damage with the table choice whose output it applies to.
    const Fault faults[] = {
        { "byte flipped in WAV data", wav16, flipMiddleByte },
        { "byte flipped in AIFF data", aiff24, flipMiddleByte },
        { "byte flipped in a FLAC frame", flacMedium, flipMiddleByte },
        { "byte flipped in an Ogg page", ogg192, flipMiddleByte },
        { "write dropped from WAV", wav24, dropOneWrite },
        { "write dropped from FLAC", flacHigh, dropOneWrite },
        { "write dropped from Ogg", ogg320, dropOneWrite },
        { "write dropped from MP3", mp3Cbr320, dropOneWrite },
        { "WAV declaring more frames than written", wav16, declareMoreFrames },
        { "FLAC replaced by silence", flacLow, replaceBySilence },
    };

    // Lets the test framework print a case by its name rather than its bytes.
    void PrintTo (const Fault& fault, std::ostream* stream)
    {
        *stream << fault.name;
    }

    class ReadBackFault : public testing::TestWithParam<Fault>
    {};

    class ReadBackIntact : public testing::TestWithParam<int>
    {};

    /** The destination's files that carry a final name (no partial). */
    juce::Array<juce::File> namedOutputs (const juce::File& destination)
    {
        juce::Array<juce::File> named;

        // Only the folder itself is searched, without following symbolic links.
        for (const auto& file : destination.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            if (! OutputFile::isPartialName (file.getFileName()))
                named.add (file);

        return named;
    }
}

// Whatever happens to the file between its writer finishing and its reading
// back, the output fails with the reason, no file keeps a final name and no
// partial is left, and the entry stays listed.
TEST_P (ReadBackFault, FailsTheOutputAndLeavesNoFile)
{
    const auto& fault = GetParam();

    const TemporaryFolder sources, destination;
    const auto source = makeNoise (sources.getChildFile ("noise.wav"), seconds);
    Batch batch;
    auto injected = 0;
    // The hook runs on the written file; counting its calls proves it ran once.
    batch.converter.setBeforeReadBack ([&] (OutputFile& file) {
        fault.inject (file);
        ++injected;
    });

    batch.list ({ source });
    batch.start (destination.folder, fault.choice);
    ASSERT_TRUE (batch.waitUntilFinished());

    EXPECT_EQ (injected, 1);
    ASSERT_EQ (batch.model.size(), 1) << "the failed entry stays listed";
    const auto failure = batch.model.getEntry (0).failure;
    EXPECT_TRUE (failure.startsWith (readBackFailure)) << failure;
    std::cout << fault.name << ": " << failure << "\n";
    // Files and directories are both searched, so a leftover partial would also fail this.
    EXPECT_TRUE (destination.folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").isEmpty())
        << "neither a final name nor a partial is left";
}

INSTANTIATE_TEST_SUITE_P (Faults, ReadBackFault, testing::ValuesIn (faults),
                          [] (const auto& test) { return juce::String (test.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString(); });

// An intact output of every choice reads back and takes its final name.
TEST_P (ReadBackIntact, PassesAndTakesItsName)
{
    const auto choice = GetParam();

    const TemporaryFolder sources, destination;
    // Two seconds of noise suffice for an intact read-back.
    const auto source = makeNoise (sources.getChildFile ("noise.wav"), 2);
    Batch batch;
    auto readBack = 0;
    batch.converter.setBeforeReadBack ([&] (OutputFile&) { ++readBack; });

    batch.list ({ source });
    batch.start (destination.folder, choice);
    ASSERT_TRUE (batch.waitUntilFinished());

    EXPECT_EQ (readBack, 1);
    // An entry that converts leaves the list; if one stays, its failure is printed.
    EXPECT_EQ (batch.model.size(), 0) << (batch.model.size() > 0 ? batch.model.getEntry (0).failure : juce::String());
    const auto named = namedOutputs (destination.folder);
    ASSERT_EQ (named.size(), 1);
    EXPECT_EQ (named[0].getFileName(), "noise." + juce::String (OutputTable::find (choice)->extension));
}

INSTANTIATE_TEST_SUITE_P (EveryChoice, ReadBackIntact, testing::Range (0, (int) OutputTable::numRows),
                          [] (const auto& test) { return juce::String (OutputTable::find (test.param)->name).retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789").toStdString(); });
