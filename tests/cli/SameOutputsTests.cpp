#include "support/ConversionTestSupport.h"

#include "output/OutputTable.h"

using namespace qentest;

// The window's engine and qenconvert, given the same files and choice, write the
// same outputs: byte for byte where the writer is deterministic, and the same
// decoded samples for the lossy encoders, whose headers carry the encoder's
// own details. Both read with the helper, as the programs do. Parallel jobs claim a taken name in the order they finish, so
// the sources here have names of their own.
TEST (SameOutputs, TheCommandLineWritesWhatTheWindowWrites)
{
    const TemporaryFolder sources, fromWindow, fromCommandLine;
    juce::Array<juce::File> files {
        makeSource (sources.getChildFile ("stereo.wav"), 70000, 44100, 2, 16),
        makeSource (sources.getChildFile ("mono 24.aiff"), 30000, 48000, 1, 24),
        makeSource (sources.getChildFile ("hi.flac"), 40000, 96000, 2, 24),
        makeSource (sources.getChildFile ("lossy.mp3"), 50000, 44100, 2, 16),
        makeSource (sources.getChildFile ("vorbis.ogg"), 50000, 44100, 2, 16),
    };

    // Files whose length the helper counts for the window, and qenconvert takes
    // at the end of its one decode.
    for (const auto& [name, encoding] : { std::pair { "apple.caf", "-c:a alac" }, std::pair { "old.wma", "-c:a wmav2" } })
    {
        files.add (sources.getChildFile (name));
        ASSERT_EQ (runCommand ("ffmpeg -v error -y -i " + quoted (files[0].getFullPathName()) + " " + encoding + " "
                               + quoted (files.getLast().getFullPathName()))
                       .exitCode,
                   0);
    }

    for (int choice = 0; choice < OutputTable::numRows; ++choice)
    {
        const auto* row = OutputTable::find (choice);
        SCOPED_TRACE (row->name);

        Batch batch (Converter::noPacing, Helper::built);

        const auto windowFolder = fromWindow.getChildFile (row->name);
        const auto commandFolder = fromCommandLine.getChildFile (row->name);
        ASSERT_TRUE (windowFolder.createDirectory());

        batch.list (files);
        batch.start (windowFolder, choice);
        ASSERT_TRUE (batch.waitUntilFinished());

        juce::String command = juce::String (QENCONVERT_PATH) + " -q -j 2 --to " + row->name + " --out " + quoted (commandFolder.getFullPathName());

        for (const auto& file : files)
            command << " " << quoted (file.getFullPathName());

        ASSERT_EQ (runCommand (command).exitCode, 0);

        const auto windowOutputs = hashFolder (windowFolder), commandOutputs = hashFolder (commandFolder);
        ASSERT_EQ (windowOutputs.size(), (size_t) files.size());
        ASSERT_EQ (commandOutputs.size(), windowOutputs.size());

        for (const auto& [name, hash] : windowOutputs)
        {
            ASSERT_EQ (commandOutputs.count (name), 1u) << name;

            if (row->writer == OutputTable::Writer::mp3 || row->writer == OutputTable::Writer::ogg)
                EXPECT_TRUE (decodeStereo (windowFolder.getChildFile (name)) == decodeStereo (commandFolder.getChildFile (name))) << name;
            else
                EXPECT_EQ (commandOutputs.at (name), hash) << name;
        }
    }
}
