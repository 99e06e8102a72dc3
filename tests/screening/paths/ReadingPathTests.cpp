#include "files/FilesModel.h"
#include "support/TestRegistry.h"
#include "formats/FormatRegistry.h"
#include "support/CorpusEntry.h"
#include "support/TestSupport.h"

// The whole corpus dropped at once on the real file list: its reading thread
// gets through every file in time, lists the unreadable ones as such, and shows
// for the others the properties and play length an independent decoder finds.
TEST (ReadingPath, TheCorpusIsListedWithTheIndependentDecodersPropertiesOrAsUnreadable)
{
    const auto entries = qentest::CorpusEntry::loadDroppable();
    ASSERT_GT (entries.size(), 50u);

    const qentest::TestRegistry registry { qentest::Helper::none };
    FilesModel model (registry);
    juce::StringArray paths;

    for (const auto& entry : entries)
        paths.add (entry.file.getFullPathName());

    model.addFiles (paths);
    ASSERT_TRUE (qentest::pumpUntil ([&] { return model.isReadingFinished(); }, 120000));
    ASSERT_EQ (model.size(), (int) entries.size());

    for (int i = 0; i < model.size(); ++i)
    {
        const auto listed = model.getEntry (i);
        const auto& expected = *std::find_if (entries.begin(), entries.end(), [&] (auto& e) { return e.file == listed.file; });
        SCOPED_TRACE (expected.name.toStdString());

        EXPECT_EQ (listed.state, expected.readable ? FileEntry::read : FileEntry::unreadable);

        if (! expected.readable)
            continue;

        EXPECT_EQ (listed.sampleRate, expected.rate);
        EXPECT_EQ (listed.bitDepth, (unsigned int) expected.bits);

        if (expected.tolerance == 0)
        {
            EXPECT_EQ (listed.length, FilesModel::getLengthString (expected.frames, expected.rate));
        }
    }
}
