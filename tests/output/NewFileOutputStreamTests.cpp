#include "output/NewFileOutputStream.h"
#include "support/LimitedSpace.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace qentest;

// A stream whose write failed removes its file, but only the file it created:
// whatever has taken that name since stays.
TEST (NewFileOutputStream, AFailedStreamRemovesOnlyTheFileItCreated)
{
    const TemporaryFolder parent;
    const auto folder = parent.getChildFile ("destination");
    ASSERT_TRUE (folder.createDirectory());
    const LimitedSpace space (folder, 64 * 1024);
    const std::vector<char> block (NewFileOutputStream::bufferSize, 'x');

    for (const auto replaced : { false, true })
    {
        const auto file = folder.getChildFile ("output.wav");
        const auto movedAway = folder.getChildFile ("moved.wav");
        auto stream = std::make_unique<NewFileOutputStream> (file);
        ASSERT_TRUE (stream->openedOk());

        bool failed = false;

        for (int i = 0; i < 16 && ! failed; ++i)
            failed = ! stream->write (block.data(), block.size());

        ASSERT_TRUE (failed);

        if (replaced)
        {
            // Emptying the moved file gives the space back for the new one.
            ASSERT_TRUE (file.moveFileTo (movedAway));
            ASSERT_EQ (::truncate (movedAway.getFullPathName().toRawUTF8(), 0), 0);
            ASSERT_TRUE (file.replaceWithText ("another file"));
        }

        stream = nullptr;
        EXPECT_EQ (file.existsAsFile(), replaced);
        EXPECT_EQ (movedAway.existsAsFile(), replaced);

        EXPECT_EQ (file.loadFileAsString(), replaced ? "another file" : "");

        movedAway.deleteFile();
        file.deleteFile();
    }
}
