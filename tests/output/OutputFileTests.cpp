/*
 * Tests OutputFile, which writes an output through a descriptor under a hidden partial name, or
 * under its final name with finalNameAtOnce, and on commit gives it the first free name in its
 * folder. The tests cover how partial names are built and recognised, the numbering of taken
 * names, and a name taken by another file before commit. They also cover four ways an output ends
 * without committing, the sweep of partials left by killed programs, the naming probe, and how
 * failures are worded.
 */
#include "output/OutputFile.h"
#include "support/Commands.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace qentest;

namespace
{
    // Writes straight to the output's descriptor; a short write counts as failure, as does -1.
    bool writeText (OutputFile& output, const juce::String& text)
    {
        return ::write (output.getDescriptor(), text.toRawUTF8(), text.getNumBytesAsUTF8()) == (ssize_t) text.getNumBytesAsUTF8();
    }

    // The namings that write under a partial name and rename at commit; finalNameAtOnce holds its
    // final name from the start, so it has no partial to race over.
    const OutputFile::Naming renamings[] = { OutputFile::Naming::renameNoReplace, OutputFile::Naming::linkThenUnlink };
    const OutputFile::Naming everyNaming[] = { OutputFile::Naming::renameNoReplace, OutputFile::Naming::linkThenUnlink,
                                               OutputFile::Naming::finalNameAtOnce };
}

TEST (OutputFile, PartialNamesAreHiddenOursAndFitTheLimit)
{
    struct Case
    {
        juce::String name;
        int maxBytes;
        juce::String expected; // empty: only checked for fitting
    };

    const auto accented = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 125); // 250 bytes
    // Expected shape: a dot, the name, the extension, the token and the suffix, so a name already
    // starting with a dot gets two. The last three cases are too long for their limit and must be
    // cut.
    const Case cases[] = {
        { "take 1", 255, ".take 1.wav.abcd1234.qenConverter-partial" },
        { ".hidden take", 255, "..hidden take.wav.abcd1234.qenConverter-partial" },
        { juce::String::repeatedString ("x", 250), 255, {} },
        { accented, 255, {} },
        { accented, 100, {} },
    };

    for (const auto& c : cases)
    {
        const auto partial = OutputFile::makePartialName (c.name, "wav", "abcd1234", c.maxBytes);
        SCOPED_TRACE (partial.toStdString());

        EXPECT_TRUE (partial.startsWithChar ('.'));
        EXPECT_TRUE (OutputFile::isPartialName (partial));
        EXPECT_TRUE (c.expected.isEmpty() || partial == c.expected);

        // Shortened by whole characters: the bytes decode to the same text.
        const auto bytes = (int) partial.getNumBytesAsUTF8();
        EXPECT_LE (bytes, c.maxBytes);
        // Either the whole name fits, or fewer than 2 bytes were left spare, too few for one more
        // two-byte character of the accented cases.
        EXPECT_TRUE (partial.contains (c.name) || bytes > c.maxBytes - 2) << "cut no shorter than it must be";
        EXPECT_EQ (juce::String::fromUTF8 (partial.toRawUTF8(), bytes), partial);
        // The text between the leading dot and the extension and token is a prefix of the name, so
        // cutting only takes from its end; for the hidden case that prefix is the whole ".hidden
        // take".
        EXPECT_TRUE (c.name.startsWith (partial.fromFirstOccurrenceOf (".", false, false).upToLastOccurrenceOf (".wav.abcd1234", false, false)));
    }

    // Refused: no token or suffix, a seven-character token, an upper-case one, anything after the
    // suffix, and a suffix with no name or extension before it.
    for (auto name : { "take.wav", ".take.wav", ".take.wav.abcd123.qenConverter-partial", ".take.wav.ABCD1234.qenConverter-partial",
                       ".take.wav.abcd1234.qenConverter-partial.wav", ".abcd1234.qenConverter-partial" })
        EXPECT_FALSE (OutputFile::isPartialName (name)) << name;
}

TEST (OutputFile, ALongNameGivesAPartialTheFileSystemTakes)
{
    const TemporaryFolder folder;
    const auto name = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 125);

    // The 250-byte name plus ".wav" fits 255, but the added dot, token and suffix do not, so only
    // the partial is cut; the committed file still takes the whole name.
    OutputFile output (folder.folder, name, "wav");
    ASSERT_TRUE (output.isOpen()) << output.getFailure();
    EXPECT_TRUE (output.getFile().getFileName().startsWith ("." + name.substring (0, 50)));
    EXPECT_TRUE (output.commit());
    EXPECT_TRUE (folder.getChildFile (name + ".wav").existsAsFile());
}

// An output takes the first free name, and only it; until it is committed a
// renamed one lies only under its hidden partial name.
TEST (OutputFile, ACommittedOutputTakesTheFirstFreeName)
{
    for (auto naming : everyNaming)
    {
        SCOPED_TRACE ((int) naming);
        const TemporaryFolder folder;
        // take.wav and take (1).wav are taken, so the output must commit as take (2).wav and leave
        // both earlier files untouched.
        folder.getChildFile ("take.wav").replaceWithText ("an earlier take");
        folder.getChildFile ("take (1).wav").replaceWithText ("another earlier take");

        OutputFile output (folder.folder, "take", "wav", naming);
        ASSERT_TRUE (output.isOpen());
        ASSERT_TRUE (writeText (output, "the new take"));

        const auto writtenAs = output.getFile().getFileName();
        juce::StringArray whileWritten { writtenAs, "take (1).wav", "take.wav" };
        whileWritten.sort (false);
        EXPECT_EQ (namesIn (folder.folder), whileWritten);
        // With finalNameAtOnce the file already lies as take (2).wav while written; the renamings
        // show their partial instead.
        EXPECT_EQ (OutputFile::isPartialName (writtenAs), naming != OutputFile::Naming::finalNameAtOnce) << writtenAs;

        EXPECT_TRUE (output.commit());
        EXPECT_EQ (namesIn (folder.folder), juce::StringArray ({ "take (1).wav", "take (2).wav", "take.wav" }));
        EXPECT_EQ (folder.getChildFile ("take (2).wav").loadFileAsString(), "the new take");
        EXPECT_EQ (folder.getChildFile ("take.wav").loadFileAsString(), "an earlier take");
        EXPECT_EQ (folder.getChildFile ("take (1).wav").loadFileAsString(), "another earlier take");
    }
}

// Two outputs racing for one name: a file of that name appears between the
// partial's creation and its rename. Nothing is replaced; the output takes
// the next free name.
TEST (OutputFile, ANameTakenWhileTheOutputIsWrittenIsNeverReplaced)
{
    for (auto naming : renamings)
    {
        SCOPED_TRACE ((int) naming);
        const TemporaryFolder folder;
        OutputFile output (folder.folder, "take", "flac", naming);
        ASSERT_TRUE (output.isOpen());
        ASSERT_TRUE (writeText (output, "the new take"));
        // The rival appears after the output opened and before commit, while the name was still
        // free.
        ASSERT_TRUE (folder.getChildFile ("take.flac").replaceWithText ("the rival"));

        EXPECT_TRUE (output.commit());
        EXPECT_EQ (output.getFile().getFileName(), "take (1).flac");
        EXPECT_EQ (folder.getChildFile ("take (1).flac").loadFileAsString(), "the new take");
        EXPECT_EQ (folder.getChildFile ("take.flac").loadFileAsString(), "the rival");
        EXPECT_EQ (namesIn (folder.folder), juce::StringArray ({ "take (1).flac", "take.flac" }));
    }
}

TEST (OutputFile, AnOutputNotCommittedLeavesNothing)
{
    for (auto naming : everyNaming)
    {
        const TemporaryFolder folder;

        {
            // The inner block ends every output's lifetime before the folder is checked; "deleted"
            // is neither committed nor discarded, so only its destructor takes its file away.
            OutputFile discarded (folder.folder, "a", "wav", naming);
            ASSERT_TRUE (writeText (discarded, "data"));
            discarded.discard();

            OutputFile deleted (folder.folder, "b", "wav", naming);
            ASSERT_TRUE (writeText (deleted, "data"));

            OutputFile failed (folder.folder, "c", "wav", naming);
            failed.fail ("The disk is full");
            failed.fail ("a later reason");
            EXPECT_FALSE (failed.commit());
            EXPECT_EQ (failed.getFailure(), "The disk is full");

            OutputFile abandoned (folder.folder, "d", "wav", naming);
            // Abandoning counts as failing, and a failed output refuses to commit.
            abandoned.abandon();
            EXPECT_TRUE (abandoned.hasFailed());
            EXPECT_FALSE (abandoned.commit());
        }

        EXPECT_TRUE (namesIn (folder.folder).isEmpty()) << namesIn (folder.folder).joinIntoString (", ");
    }
}

// The leftovers of a killed program are partials nobody holds: those go, and
// nothing else does.
TEST (OutputFile, OnlyStalePartialsAreRemoved)
{
    const TemporaryFolder folder;
    const auto stale = folder.getChildFile (OutputFile::makePartialName ("killed", "wav", "zzzz0000", 255));
    ASSERT_TRUE (stale.replaceWithText ("left by a killed program"));
    const auto partialFolder = folder.getChildFile (OutputFile::makePartialName ("folder", "wav", "zzzz0001", 255));
    ASSERT_TRUE (partialFolder.createDirectory());

    // Names that look like partials without the exact suffix, and plain or hidden files, are not
    // the program's and must stay.
    for (auto name : { "take.wav", ".hidden", ".take.wav.part", ".take.wav.abcd1234.partial" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("someone's file"));

    // Held by another open file description, as by another program's writer.
    const auto heldElsewhere = folder.getChildFile (OutputFile::makePartialName ("held", "wav", "zzzz0002", 255));
    ASSERT_TRUE (heldElsewhere.replaceWithText ("written"));
    // flock's exclusive lock on this descriptor marks the partial as in use; the sweep must pass
    // it by.
    const auto handle = ::open (heldElsewhere.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ (::flock (handle, LOCK_EX), 0);

    // A live output's own partial must survive the sweep too, and still commit afterwards.
    OutputFile running (folder.folder, "running", "wav");
    ASSERT_TRUE (running.isOpen());

    const auto before = namesIn (folder.folder);
    OutputFile::removeStalePartials (folder.folder);
    auto expected = before;
    // Only the unheld partial file goes: the directory with a partial name, the locked partial and
    // the running output's partial all stay.
    expected.removeString (stale.getFileName());

    EXPECT_EQ (namesIn (folder.folder), expected);
    EXPECT_TRUE (running.commit());
    ::close (handle);
}

TEST (OutputFile, ALocalFileSystemRenamesWithoutReplacing)
{
    const TemporaryFolder folder;
    EXPECT_EQ (OutputFile::findNaming (folder.folder), OutputFile::Naming::renameNoReplace);
    EXPECT_TRUE (namesIn (folder.folder).isEmpty()) << "the probe leaves nothing";
    // A folder that does not exist also gives renameNoReplace.
    EXPECT_EQ (OutputFile::findNaming (folder.getChildFile ("missing")), OutputFile::Naming::renameNoReplace);
}

TEST (OutputFile, FailuresReadAsAPersonWouldSayThem)
{
    const juce::File folder ("/music/out");
    // A full disk and an exhausted quota read the same and name no folder; every other error names
    // the folder.
    const std::pair<int, const char*> cases[] = {
        { ENOSPC, "The disk is full" },
        { EDQUOT, "The disk is full" },
        { EACCES, "Cannot write to /music/out: permission denied" },
        { EROFS, "Cannot write to /music/out: read-only file system" },
        { ENOENT, "Cannot write to /music/out: no such file or directory" },
        { EFBIG, "The file grew larger than /music/out allows" },
    };

    for (const auto& [error, text] : cases)
        EXPECT_EQ (OutputFile::describeError (error, folder), text);

    // Opening in a missing folder fails at once, and the failure names that folder rather than its
    // parent.
    OutputFile missing (folder.getChildFile ("nowhere"), "take", "wav");
    EXPECT_FALSE (missing.isOpen());
    EXPECT_EQ (missing.getFailure(), "Cannot write to /music/out/nowhere: no such file or directory");
}
