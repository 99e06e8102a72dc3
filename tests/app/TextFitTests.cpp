#include "support/PaintRecorder.h"
#include "support/TestRegistry.h"
#include "support/WindowTestSupport.h"

#include "app/MainComponent.h"
#include "formats/InputType.h"

#include <unistd.h>

// Every text of the window, painted in the real fonts and measured against the
// box it is painted in: whole, no narrower than readable, clear of the others.
namespace
{
    // Condensed further than this, the wide Spartan face stops reading at a glance.
    constexpr float readableScale = 0.75f;

    // Outlines are exact; the renderer's vertical hinting moves them by a fraction of a pixel.
    constexpr float tolerance = 0.5f;

    juce::String withoutSpaces (const juce::String& text)
    {
        return text.removeCharacters (" ");
    }

    juce::String describe (juce::Rectangle<float> r)
    {
        return "(" + juce::String (r.getX(), 1) + ", " + juce::String (r.getY(), 1) + ", "
             + juce::String (r.getWidth(), 1) + " x " + juce::String (r.getHeight(), 1) + ")";
    }

    juce::String describe (const qentest::PaintedText& text)
    {
        return "\"" + text.characters + "\", " + juce::String (text.ink.getWidth(), 1) + " wide at scale "
             + juce::String (text.horizontalScale, 2) + " and height " + juce::String (text.height, 1)
             + ", ink " + describe (text.ink) + " in box " + describe (text.clip);
    }

    bool overlap (juce::Rectangle<float> a, juce::Rectangle<float> b)
    {
        return a.reduced (tolerance).intersects (b);
    }

    const juce::String ellipsis = juce::String (".") + juce::String::charToString (0x2026);

    bool isCut (const qentest::PaintedText& text)
    {
        return text.characters.endsWith ("..") || text.characters.endsWithChar (0x2026);
    }

    /** Every text of the painting lies inside the box it was painted in, condensed
        no further than readable, clear of every other text and of every shape that
        does not hold it, and is not cut short unless it starts one of the names
        allowed an ellipsis. Every shape lies inside its box, and every expected
        text is among those painted, whole.
    */
    testing::AssertionResult readsWhole (const qentest::Painting& painting, const juce::StringArray& expected,
                                         const juce::StringArray& namesAllowedAnEllipsis = {})
    {
        juce::StringArray faults;
        const auto& texts = painting.texts;

        for (const auto& text : expected)
            if (std::none_of (texts.begin(), texts.end(), [&text] (auto& t) { return t.characters == withoutSpaces (text); }))
                faults.add ("\"" + text + "\" is not painted whole");

        for (size_t i = 0; i < texts.size(); ++i)
        {
            const auto& text = texts[i];

            if (! text.clip.expanded (tolerance).contains (text.ink))
                faults.add ("outside its box: " + describe (text));

            if (text.horizontalScale < readableScale)
                faults.add ("condensed past " + juce::String (readableScale, 2) + ": " + describe (text));

            const auto allowed = std::any_of (namesAllowedAnEllipsis.begin(), namesAllowedAnEllipsis.end(), [&text] (auto& name) {
                return withoutSpaces (name).startsWith (text.characters.trimCharactersAtEnd (ellipsis));
            });

            if (isCut (text) && ! allowed)
                faults.add ("cut short: " + describe (text));

            for (size_t j = i + 1; j < texts.size(); ++j)
                if (overlap (text.ink, texts[j].ink))
                    faults.add ("overlaps " + describe (texts[j]) + ": " + describe (text));

            for (const auto& shape : painting.shapes)
                if (overlap (text.ink, shape.bounds) && ! shape.bounds.expanded (tolerance).contains (text.ink))
                    faults.add ("a shape " + describe (shape.bounds) + " overlaps " + describe (text));
        }

        for (const auto& shape : painting.shapes)
            if (! shape.clip.expanded (tolerance).contains (shape.bounds))
                faults.add ("a shape " + describe (shape.bounds) + " is cut by its box " + describe (shape.clip));

        if (faults.isEmpty())
            return testing::AssertionSuccess();

        return testing::AssertionFailure() << faults.joinIntoString ("\n");
    }

    const char* const choiceTexts[] = {
        "16 bit WAV", "24 bit WAV", "16 bit AIFF", "24 bit AIFF",
        "128kbps MP3", "192kbps MP3", "320kbps MP3",
        "128kbps OGG", "192kbps OGG", "320kbps OGG",
        "FLAC (low compression)", "FLAC (med compression)", "FLAC (high compression)"
    };

    /** One row of the table: the properties of a listed file and the texts its
        narrow cells show. The values are those users meet: rates from 8 to
        384 kHz, sizes from bytes to gigabytes, lengths from a tenth of a second
        to hours, depths from 8 to 32 bits.
    */
    struct Row
    {
        const char* name;
        int type;
        juce::int64 bytes;
        double seconds;
        unsigned int depth;
        double rate;
        const char* typeText;
        const char* sizeText;
        const char* lengthText;
        const char* rateText;
    };

    const Row rows[] = {
        { "click.wav", 0, 1, 0.1, 8, 8000.0, "WAV", "1.0 B", "0.1s", "8k" },
        { "memo.aiff", 1, 500, 0.5, 16, 11025.0, "AIFF", "500 B", "0.5s", "11k" },
        { "loop.flac", 2, 1023, 59.94, 24, 22050.0, "FLAC", "1023 B", "59.9s", "22.1k" },
        { "podcast.mp3", 3, 1536, 60.0, 32, 44100.0, "MP3", "1.5 KB", "60.0s", "44.1k" },
        { "theme.ogg", 4, 102400, 119.97, 16, 48000.0, "OGG", "100 KB", "2m0.0s", "48k" },
        { "session take 12.wav", 0, 1048575, 599.94, 24, 88200.0, "WAV", "1024 KB", "9m59.9s", "88.2k" },
        { "interview.aiff", 1, 24536678, 3599.9, 24, 96000.0, "AIFF", "23.4 MB", "59m59.9s", "96k" },
        { "concert.flac", 2, 157600000, 4503.2, 24, 176400.0, "FLAC", "150 MB", "75m3.2s", "176.4k" },
        { "night recording.wav", 0, 1288490189, 7425.6, 32, 192000.0, "WAV", "1.2 GB", "123m45.6s", "192k" },
        { "a rather long file name that does not fit its column.flac",
          2, 161061273600, 36000.0, 24, 352800.0, "FLAC", "150 GB", "600m0.0s", "352.8k" },
        { "master.wav", 0, 10737418240, 1.0, 32, 384000.0, "WAV", "10.0 GB", "1.0s", "384k" },
    };

    /** The real window's content at 400 wide and a given height, with the look
        and feel it installs.
    */
    class TextFitTest : public testing::TestWithParam<int>
    {
    protected:
        TextFitTest()
        {
            main->setSize (400, GetParam());
        }

        ~TextFitTest() override
        {
            main->converter.cancelBatch();
            setList ({});
            main.reset();
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        }

        void setList (std::vector<FileEntry> entries)
        {
            main->filesModel.setEntries (entries);

            // As the list tells its listeners of a change: the table, and the window's hint.
            main->filesModel.sendSynchronousChangeMessage();
        }

        /** Lists the rows, each file made on disk at its size (sparse, so that
            gigabytes take no room).
        */
        void listRows (const Row* first, const Row* last)
        {
            std::vector<FileEntry> entries;

            for (auto row = first; row != last; ++row)
            {
                const auto file = folder.getChildFile (row->name);
                EXPECT_TRUE (file.create());
                EXPECT_EQ (truncate (file.getFullPathName().toRawUTF8(), (off_t) row->bytes), 0) << row->name;

                const auto samples = (juce::int64) std::llround (row->seconds * row->rate);
                entries.push_back (qentest::listedEntry (file, row->type, FilesModel::getLengthString (samples, row->rate),
                                                         row->depth, row->rate));
            }

            setList (std::move (entries));
            main->fileTable.setVisible (true);
        }

        qentest::TemporaryFolder folder;
        std::unique_ptr<MainComponent> main = std::make_unique<MainComponent> (qentest::findHelper (qentest::Helper::none));
    };
}

INSTANTIATE_TEST_SUITE_P (WindowHeights, TextFitTest, testing::Values (600, 400),
                          [] (const auto& heights) { return "Height" + std::to_string (heights.param); });

TEST_P (TextFitTest, ControlBarForEveryChoice)
{
    for (int choice = 0; choice < (int) std::size (choiceTexts); ++choice)
    {
        main->outputSelector.selectedChoice = choice;
        EXPECT_TRUE (readsWhole (qentest::recordPainting (*main), { "converter", "Convert to:", choiceTexts[choice], "Convert" }))
            << choiceTexts[choice];
    }
}

TEST_P (TextFitTest, TableHeaderAndCellsForTheValuesUsersMeet)
{
    // No more rows than the smaller window shows whole.
    constexpr auto rowsShown = 10;

    for (auto first = std::begin (rows); first < std::end (rows); first += rowsShown)
    {
        const auto last = std::min (first + rowsShown, std::end (rows));
        listRows (first, last);

        juce::StringArray expected { "Filename", "Type", "Size", "Length", "Depth", "Rate", "Convert to:", "Convert" };
        juce::StringArray names;

        for (auto row = first; row != last; ++row)
        {
            expected.addArray ({ row->typeText, row->sizeText, row->lengthText, juce::String (row->depth), row->rateText });
            names.add (row->name);
        }

        EXPECT_TRUE (readsWhole (qentest::recordPainting (*main), expected, names)) << "rows from " << first->name;
    }
}

TEST_P (TextFitTest, UnreadAndUnreadableEntries)
{
    std::vector<FileEntry> entries (2);
    entries[0].file = folder.getChildFile ("waiting.flac");
    entries[0].type = InputType::flac;
    entries[1].file = folder.getChildFile ("broken.mp3");
    entries[1].type = InputType::mp3;
    entries[1].length = "-";
    entries[1].state = FileEntry::unreadable;
    setList (entries);
    main->fileTable.setVisible (true);

    EXPECT_TRUE (readsWhole (qentest::recordPainting (*main), { "waiting.flac", "broken.mp3", "MP3", "-" }));
}

TEST_P (TextFitTest, ConvertingUpToFiveDigitCounts)
{
    struct Case
    {
        int fileIndex, count;
        const char* text;
    };

    const Case cases[] = {
        { -1, 1, "Converting 0 / 1" },
        { 8, 10, "Converting 9 / 10" },
        { 9999, 10000, "Converting 10000 / 10000" },
        { 99998, 99999, "Converting 99999 / 99999" },
    };

    // Files that do not exist: the engine, driven slice by slice, fails each at once.
    for (const auto& c : cases)
    {
        std::vector<FileEntry> entries;

        for (int i = 0; i < c.count; ++i)
            entries.push_back (qentest::listedEntry (folder.getChildFile ("missing " + juce::String (i) + ".wav"), 0, "1.0s", 16, 44100.0));

        setList (entries);
        main->converter.setUpBatch (main->filesModel, folder.folder, wav16);

        while (main->converter.getFileIndex() < c.fileIndex)
            main->converter.runSlice();

        EXPECT_TRUE (readsWhole (qentest::recordPainting (main->convertOverlay), { c.text, "Cancel" })) << c.text;
        main->converter.cancelBatch();
    }
}

TEST_P (TextFitTest, DropOverlay)
{
    for (const auto supported : { true, false })
    {
        main->addFilesOverlay.supported = supported;
        EXPECT_TRUE (readsWhole (qentest::recordPainting (main->addFilesOverlay), { supported ? "Add files" : "Not supported" }));
    }
}

TEST_P (TextFitTest, DropHintForTodaysTypesAndMany)
{
    const juce::StringArray typeLists[] = {
        { "WAV", "AIFF", "FLAC", "MP3", "OGG" },
        { "WAV", "AIFF", "FLAC", "MP3", "OGG", "M4A", "OPUS", "WMA", "MP4", "AAC", "AC3", "APE", "WV", "CAF", "AMR" },
    };

    ASSERT_TRUE (main->dropHint.isVisible());

    for (const auto& names : typeLists)
    {
        main->dropHint.setTypeNames (names);
        EXPECT_TRUE (readsWhole (qentest::recordPainting (*main),
                                 { "converter", "Convert to:", "16 bit WAV", "Convert", DropHint::message, main->dropHint.typesLine }))
            << main->dropHint.typesLine;
    }
}

//==============================================================================
TEST (TextFit, TooltipsShowTheirWholeText)
{
    qen::QENLaF lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    const juce::String texts[] = {
        "WAV",
        "-",
        "1023.0 KB",
        "150.3 MB",
        "123m45.6s",
        "24 bit",
        "352.8kHz",
        "WAV, AIFF, FLAC, MP3, OGG, M4A, OPUS, WMA, MP4, AAC, AC3, APE, WV, CAF and AMR",
        "/home/someone/Music/Field recordings 2023/Forest at dawn, second take with the wind screen.flac",
        "/media/someone/RECORDER/STEREO/FOLDER01/ZOOM0001_LR_2023-06-11_07-45-12_FOREST_DAWN_TAKE_TWO.WAV",
    };

    for (const auto& text : texts)
    {
        juce::TooltipWindow window (nullptr, 0);
        window.displayTip ({ 640, 512 }, text);
        const auto painting = qentest::recordPainting (window);

        // A long path is wrapped over lines: together they hold the whole text.
        juce::String characters;

        for (const auto& line : painting.texts)
            characters << line.characters;

        EXPECT_EQ (characters, withoutSpaces (text));
        EXPECT_TRUE (readsWhole (painting, {})) << text;
        window.hideTip();
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
