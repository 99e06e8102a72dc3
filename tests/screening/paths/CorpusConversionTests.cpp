#include "output/OutputFile.h"
#include "support/CorpusEntry.h"
#include "support/Deadline.h"
#include "support/ConversionTestSupport.h"

#include <optional>

using namespace qentest;

namespace
{
    /** The corpus entries in the order the file list holds their files. */
    std::vector<CorpusEntry> inListOrder (const std::vector<CorpusEntry>& entries, FilesModel& model)
    {
        std::vector<CorpusEntry> ordered;

        for (int i = 0; i < model.size(); ++i)
        {
            const auto file = model.getEntry (i).file;
            ordered.push_back (*std::find_if (entries.begin(), entries.end(), [&] (auto& e) { return e.file == file; }));
        }

        return ordered;
    }

    /** The output each readable entry must give: the engine names them in list order, taking the first free name. */
    std::map<juce::String, CorpusEntry> expectedOutputs (const std::vector<CorpusEntry>& ordered, const juce::String& extension)
    {
        std::map<juce::String, CorpusEntry> outputs;

        for (const auto& entry : ordered)
        {
            if (! entry.readable)
                continue;

            auto name = OutputFile::getCandidateName (entry.file.getFileNameWithoutExtension(), extension, 0);

            for (int index = 1; outputs.count ("./" + name) > 0; ++index)
                name = OutputFile::getCandidateName (entry.file.getFileNameWithoutExtension(), extension, index);

            outputs["./" + name] = entry;
        }

        return outputs;
    }

    /** Pumps messages until the batch ends; the engine may spend at most secondsPerFile on any one file. */
    void waitForTheBatch (Batch& batch, int secondsPerFile)
    {
        std::optional<Deadline> deadline;
        int watched = -2;

        while (! batch.waitUntilFinished (20))
        {
            const int index = batch.converter.getFileIndex();

            if (index != watched)
            {
                watched = index;
                deadline.reset();
                deadline.emplace ("converting " + batch.model.getEntry (index).file.getFullPathName(), secondsPerFile);
            }
        }
    }

    /** The samples of a lossless output that differ from what the source's reference gives at the
        output's depth, over the length both hold (the lengths are checked apart): its first two
        channels (a mono one twice), the bits below the depth cut off. A 32-bit source passes through
        floats on its way, which may round it up by one step.
    */
    juce::int64 countDifferences (const juce::File& output, const CorpusEntry& entry, int outputBits)
    {
        juce::MemoryBlock reference;
        entry.getReferenceFile().loadFileAsData (reference);
        const auto* expected = static_cast<const juce::int32*> (reference.getData());
        const auto samples = decodeStereo (output);
        const auto frames = juce::jmin ((juce::int64) reference.getSize() / (4 * entry.channels), (juce::int64) samples.size() / 2);
        const auto shift = 32 - outputBits;
        const auto allowed = entry.bits > 24 ? 1 : 0;
        juce::int64 differences = 0;

        for (juce::int64 frame = 0; frame < frames; ++frame)
        {
            for (int channel = 0; channel < 2; ++channel)
            {
                const auto source = expected[frame * entry.channels + juce::jmin (channel, entry.channels - 1)];
                const auto written = samples[(size_t) (2 * frame + channel)];
                differences += std::abs ((written >> shift) - (source >> shift)) > allowed ? 1 : 0;
            }
        }

        return differences;
    }

    class CorpusConversion : public testing::TestWithParam<int>
    {};
}

// The whole corpus dropped on the real file list and converted by the engine on
// its own thread: unreadable files give nothing and the batch goes on; every
// readable one gives an output of the length the corpus expects, never more
// audio than the file holds, and a lossless one the independent decoder's
// samples at the output's depth; the corpus itself is left as it was.
TEST_P (CorpusConversion, ReadableFilesConvertToTheAudioTheyHoldAndTheOthersAreSkipped)
{
    const auto entries = CorpusEntry::loadDroppable();
    ASSERT_GT (entries.size(), 50u);

    const juce::File corpus (QEN_CORPUS_FOLDER);
    const auto corpusBefore = hashFolder (corpus);
    const TemporaryFolder destination;
    Batch batch;
    juce::StringArray paths;

    for (const auto& entry : entries)
        paths.add (entry.file.getFullPathName());

    batch.model.addFiles (paths);
    ASSERT_TRUE (pumpUntil ([&] { return batch.model.isReadingFinished(); }, 120000));
    ASSERT_EQ (batch.model.size(), (int) entries.size());

    const auto choice = GetParam();
    const auto ordered = inListOrder (entries, batch.model);
    const auto outputs = expectedOutputs (ordered, choice == wav16 ? "wav" : "flac");

    batch.start (destination.folder, choice);
    waitForTheBatch (batch, 30);

    // The unreadable files stay listed, each with its reason; the others leave.
    std::vector<std::pair<juce::File, juce::String>> unreadable;

    for (const auto& entry : ordered)
    {
        if (! entry.readable)
        {
            const auto reason = entry.file.isDirectory()               ? "A folder, not a file"
                              : entry.file.getFileName() == "fifo.wav" ? "Not a regular file"
                                                                       : "Not a readable audio file";
            unreadable.emplace_back (entry.file, reason);
        }
    }

    EXPECT_EQ (listedFailures (batch.model), unreadable);

    const auto written = hashFolder (destination.folder);
    std::set<juce::String> writtenNames, expectedNames;

    for (const auto& output : written)
        writtenNames.insert (output.first);

    for (const auto& output : outputs)
        expectedNames.insert (output.first);

    EXPECT_TRUE (writtenNames == expectedNames) << "one output for each readable file, none for the others";

    juce::Array<juce::File> files;

    for (const auto& output : outputs)
        files.add (destination.getChildFile (output.first));

    const auto infos = probe (files);
    auto info = infos.begin();

    for (const auto& [name, entry] : outputs)
    {
        SCOPED_TRACE (entry.name.toStdString());
        EXPECT_EQ (info->channels, 2);
        EXPECT_EQ (info->rate, entry.rate);
        EXPECT_LE (std::abs (info->frames - entry.frames), entry.tolerance) << info->frames << " frames";

        if (entry.hasIntegerReference)
        {
            EXPECT_EQ (countDifferences (destination.getChildFile (name), entry, choice == wav16 ? 16 : juce::jmin (entry.bits, 24)), 0);
        }

        ++info;
    }

    if (choice != wav16)
    {
        juce::String list;

        for (const auto& file : files)
            list << " " << quoted (file.getFullPathName());

        EXPECT_EQ (runCommand ("flac -t -s" + list).exitCode, 0) << "every output decodes whole";
    }

    EXPECT_EQ (hashFolder (corpus), corpusBefore);
}

INSTANTIATE_TEST_SUITE_P (Outputs, CorpusConversion, testing::Values (wav16, flacLow));
