#include "OutputTestSupport.h"
#include "support/TestRegistry.h"

#include "output/OutputTable.h"

using namespace qentest;

namespace
{
    // The bit rate an independent tool reads from an output: for MP3 soxi's, for
    // Ogg Vorbis the nominal rate of the stream's header, in kbit/s.
    int getBitRate (const juce::File& file, OutputTable::Writer writer)
    {
        const auto path = quoted (file.getFullPathName());

        if (writer == OutputTable::Writer::mp3)
            return runCommand ("soxi -B " + path).output.trim().getIntValue();

        const auto info = runCommand ("ogginfo " + path).output;
        return info.fromFirstOccurrenceOf ("Nominal bitrate:", false, false).trim().getIntValue();
    }
}

// Each MP3 and Ogg Vorbis choice writes at the bit rate its text names, as the
// encoder's own header tells it.
TEST (OutputChoices, EachLossyChoiceWritesTheRateItsTextNames)
{
    const TemporaryFolder folder;
    const qentest::TestRegistry registry { qentest::Helper::none };
    const auto source = makeSource (folder.getChildFile ("tones.wav"), 44100, 44100, 2, 16);

    for (int choice = 0; choice < OutputTable::numRows; ++choice)
    {
        const auto& row = *OutputTable::find (choice);

        if (row.writer != OutputTable::Writer::mp3 && row.writer != OutputTable::Writer::ogg)
            continue;

        const auto destination = folder.getChildFile (row.name);
        ASSERT_TRUE (destination.createDirectory());
        const auto output = writeOutput (registry, choice, source, destination);

        EXPECT_EQ (getBitRate (output, row.writer), juce::String (row.text).getIntValue()) << row.text;
    }
}
