/*
 * Tests FileTable and its model over a FilesModel that the fixture fills with four entries in
 * different states: read, unreadable, read but missing its file, and waiting. Tests drive the
 * model's paint, text, tooltip and menu methods directly and send synthetic mouse events to the
 * table. The fixture calls changeListenerCallback itself so the table holds the entries at once.
 * Tests that change the FilesModel later wait on the message loop for its broadcast. A last test
 * checks that a destroyed table gets no change broadcast.
 */
#include "support/FilesTestSupport.h"
#include "support/TestRegistry.h"
#include "support/MouseInput.h"
#include "support/WindowTestSupport.h"

#include "controls/FileTable.h"

namespace
{
    // The position is also the mouse-down position. One click, not dragged, with the component as
    // both event component and originator.
    juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods = {})
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false };
    }

    // Texts of the menu's top-level items joined by "|", so a whole menu compares as one string.
    juce::String menuTexts (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (it.getItem().text);

        return texts.joinIntoString ("|");
    }

    // Runs the action of the row's menu item as the menu does when it closes.
    void chooseFromMenu (FileTableModel& model, int row, const juce::String& text)
    {
        // Runs the action of each item with that text; no match runs nothing.
        const auto menu = model.createMenu (row);

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == text)
                it.getItem().action();
    }

    class FileTableTest : public testing::Test
    {
    protected:
        FileTableTest()
        {
            list.setSize (400, 300);

            // A read 16-bit WAV of 1.5 KB, a waiting FLAC, an unreadable MP3 and
            // a read AIFF whose file is gone.
            const auto wav = folder.getChildFile ("song.wav");
            // 1536 zeroed bytes, so the Size column shows "1.5 KB".
            juce::MemoryBlock bytes (1536, true);
            wav.replaceWithData (bytes.getData(), bytes.getSize());

            // files[3] keeps a default FileEntry with only its file set: the waiting FLAC.
            std::vector<FileEntry> files (4);
            files[0] = qentest::listedEntry (wav, InputType::wav, "1m1.5s", 16, 44100.0);
            // broken.mp3 is written below, after setEntries: 20 repeats of the 9-character "no
            // audio " make the 180 bytes its Size cell shows. gone.aif is never created, so its
            // size is "-".
            files[1] = qentest::listedEntry (folder.getChildFile ("broken.mp3"), InputType::mp3, "-", 0, 0.0, FileEntry::unreadable);
            files[2] = qentest::listedEntry (folder.getChildFile ("gone.aif"), InputType::aiff, "0.5s", 24, 22050.0);
            files[3].file = folder.getChildFile ("take.flac");
            filesModel.setEntries (files);
            folder.getChildFile ("broken.mp3").replaceWithText (juce::String::repeatedString ("no audio ", 20));

            // Refreshes the table now instead of waiting for the model's broadcast.
            list.changeListenerCallback (nullptr);
        }

        // Header 28 plus 22 per row: row 1 starts at 50.
        int rowTop (int row) const { return list.table.getHeaderHeight() + row * list.table.getRowHeight(); }

        /** The opaque pixels of a painted cell close to colour. */
        int pixelsOf (juce::Colour colour, int row, int column)
        {
            // 170 by 22 is the Filename column width and the row height.
            juce::Image image (juce::Image::ARGB, 170, 22, true);
            {
                juce::Graphics g (image);
                list.model.paintCell (g, row, column, 170, 22, false);
            }

            int count = 0;

            for (int y = 0; y < 22; ++y)
            {
                for (int x = 0; x < 170; ++x)
                {
                    const auto pixel = image.getPixelAt (x, y);
                    // A pixel counts if its alpha is over 200 and each channel is within 40 of the
                    // colour; the bool adds 0 or 1.
                    count += pixel.getAlpha() > 200 && std::abs (pixel.getRed() - colour.getRed()) < 40
                          && std::abs (pixel.getGreen() - colour.getGreen()) < 40 && std::abs (pixel.getBlue() - colour.getBlue()) < 40;
                }
            }

            return count;
        }

        void moveTo (juce::Component& component, int x, int y)
        {
            // Delivered to the list itself, with the given component as the event's source and the
            // position in that component's coordinates.
            list.mouseMove (mouseEventAt (component, { (float) x, (float) y }));
        }

        // Built in this order and destroyed in reverse, so the table goes before the model it
        // listens to.
        qentest::TemporaryFolder folder;
        qentest::TestRegistry registry { qentest::Helper::none };
        FilesModel filesModel { registry };
        FileTable list { filesModel };
    };
}

//==============================================================================
TEST_F (FileTableTest, SixFixedColumnsButAWideningFilename)
{
    auto& header = list.table.getHeader();

    struct Column
    {
        int id;
        const char* title;
        int width;
    };
    // Each column's id, title and fixed width, in display order.
    const Column columns[] = { { 1, "Filename", 170 }, { 2, "Type", 40 }, { 3, "Size", 50 }, { 4, "Length", 50 }, { 5, "Depth", 40 }, { 6, "Rate", 40 } };

    ASSERT_EQ (header.getNumColumns (true), 6);

    for (int i = 0; i < 6; ++i)
    {
        const auto& column = columns[i];
        EXPECT_EQ (header.getColumnIdOfIndex (i, true), column.id);
        EXPECT_EQ (header.getColumnName (column.id), column.title);
        EXPECT_EQ (header.getColumnWidth (column.id), column.width);

        // Trying 10 and then 500 leaves every width but the Filename column's unchanged. Only id 1
        // takes the 500.
        header.setColumnWidth (column.id, 10);
        EXPECT_EQ (header.getColumnWidth (column.id), column.width) << column.title;
        header.setColumnWidth (column.id, 500);
        EXPECT_EQ (header.getColumnWidth (column.id), column.id == 1 ? 500 : column.width) << column.title;
    }

    EXPECT_EQ (list.table.getRowHeight(), 22);
    EXPECT_EQ (list.table.getHeaderHeight(), 28);
    // The default Colour is transparent, so the list box paints no background of its own.
    EXPECT_EQ (list.table.findColour (juce::ListBox::backgroundColourId), juce::Colour());
    EXPECT_EQ (list.table.getBounds(), list.getLocalBounds());
}

TEST_F (FileTableTest, RowsAlternateGreyAndBlackAtLowOpacity)
{
    // Paints one row background into a 20 by 4 image and samples its middle.
    const auto rowColour = [this] (int row, bool selected) {
        juce::Image image (juce::Image::ARGB, 20, 4, true);
        juce::Graphics g (image);
        list.model.paintRowBackground (g, row, 20, 4, selected);
        return image.getPixelAt (10, 2);
    };

    const auto grey = qen::QENColours::darkGrey;
    const auto black = juce::Colours::black;

    // Set directly, so row 2 is treated as hovered without any mouse event.
    list.model.hoveredRow = 2;

    // Even rows are grey and odd rows black, and the hovered row is grey brightened by 0.4.
    // Selection changes nothing, and row 4, past the entries, still alternates.
    const std::tuple<int, bool, juce::Colour> cases[] = {
        { 0, false, grey },
        { 1, false, black },
        { 2, false, grey.brighter (0.4f) },
        { 3, false, black },
        { 0, true, grey },
        { 1, true, black },
        { 4, false, grey },
    };

    for (const auto& [row, selected, colour] : cases)
    {
        const auto pixel = rowColour (row, selected);
        // 77 is about 0.3 of 255.
        EXPECT_NEAR (pixel.getAlpha(), 77, 1) << row;
        EXPECT_NEAR (pixel.getRed(), colour.getRed(), 3) << row;
        EXPECT_NEAR (pixel.getGreen(), colour.getGreen(), 3) << row;
        EXPECT_NEAR (pixel.getBlue(), colour.getBlue(), 3) << row;
    }

    EXPECT_EQ (rowColour (1, false), rowColour (3, false));
    EXPECT_NE (rowColour (2, false), rowColour (0, false));
}

TEST_F (FileTableTest, CellTextsAndTooltipsForReadUnreadableAndWaitingEntries)
{
    struct Case
    {
        int row, column;
        const char* text;
        juce::String tooltip;
    };

    const auto pathOf = [this] (const char* name) { return folder.getChildFile (name).getFullPathName(); };

    // Depth shows the bare number, with " bit" added in its tooltip. A rate of 44100 shows "44.1k"
    // and 22050 shows "22.1k". The waiting row is blank except for its name and a "-" size.
    // Columns 0 and 7 and rows -1 and 4 give empty strings, yet row 4's Size is "-".
    const Case cases[] = {
        { 0, 1, "song.wav", pathOf ("song.wav") },
        { 0, 2, "WAV", "WAV" },
        { 0, 3, "1.5 KB", "1.5 KB" },
        { 0, 4, "1m1.5s", "1m1.5s" },
        { 0, 5, "16", "16 bit" },
        { 0, 6, "44.1k", "44.1kHz" },
        { 1, 1, "broken.mp3", pathOf ("broken.mp3") },
        { 1, 2, "MP3", "MP3" },
        { 1, 3, "180 B", "180.0 B" },
        { 1, 4, "-", "-" },
        { 1, 5, "-", "-" },
        { 1, 6, "-", "-" },
        { 2, 2, "AIFF", "AIFF" },
        { 2, 3, "-", "-" },
        { 2, 5, "24", "24 bit" },
        { 2, 6, "22.1k", "22.1kHz" },
        { 3, 1, "take.flac", pathOf ("take.flac") },
        { 3, 2, "", "" },
        { 3, 3, "-", "-" },
        { 3, 4, "", "" },
        { 3, 5, "", "" },
        { 3, 6, "", "" },
        { 0, 7, "", "" },
        { 0, 0, "", "" },
        { 4, 1, "", "" },
        { 4, 3, "-", "-" },
        { -1, 5, "", "" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (list.model.getCellText (c.row, c.column), c.text) << c.row << ", " << c.column;
        EXPECT_EQ (list.model.getCellTooltip (c.row, c.column), c.tooltip) << c.row << ", " << c.column;
    }

    // With showTooltips off every tooltip is empty.
    list.model.showTooltips = false;
    EXPECT_EQ (list.model.getCellTooltip (0, 1), "");
}

TEST_F (FileTableTest, CellsDrawTheirTextInWhite)
{
    const auto white = juce::Colours::white;

    EXPECT_GT (pixelsOf (white, 0, 1), 20);
    EXPECT_GT (pixelsOf (white, 0, 6), 20);
    // The waiting row's empty Length cell draws nothing, and column 9 is no column.
    EXPECT_EQ (pixelsOf (white, 3, 4), 0);
    EXPECT_EQ (pixelsOf (white, 0, 9), 0);
}

// A row whose file failed shows at a glance, in the palette's colour for what
// went wrong, and says why in the tooltip of every cell.
TEST_F (FileTableTest, FailedRowsStandOutAndTheirTooltipsSayWhy)
{
    const auto reason = juce::String ("Cannot write to /music/out: permission denied");
    // Marks entries by index and file with the reason text.
    filesModel.markFailed (0, filesModel.getEntry (0).file, reason);
    filesModel.markFailed (1, filesModel.getEntry (1).file, "Not a readable audio file");

    for (int column = 1; column <= 6; ++column)
    {
        // Every column of a failed row has the reason as its tooltip.
        EXPECT_EQ (list.model.getCellTooltip (0, column), reason) << column;
        EXPECT_EQ (list.model.getCellTooltip (1, column), "Not a readable audio file") << column;
    }

    EXPECT_EQ (list.model.getCellTooltip (2, 2), "AIFF");
    EXPECT_EQ (list.model.getCellText (0, 1), "song.wav") << "the cells still show the file";

    // The failed row's text is drawn in failedTextColour instead of white; row 2, not failed, has
    // none.
    EXPECT_GT (pixelsOf (FileTableModel::failedTextColour, 0, 1), 20);
    EXPECT_EQ (pixelsOf (juce::Colours::white, 0, 1), 0);
    EXPECT_GT (pixelsOf (FileTableModel::failedTextColour, 1, 2), 10);
    EXPECT_EQ (pixelsOf (FileTableModel::failedTextColour, 2, 2), 0);
}

// The filename's tooltip adds what the file's tags name, of the parts they hold.
TEST_F (FileTableTest, TheFilenameTooltipSaysWhatTheTagsName)
{
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    // Each TagSummary with the line it adds. Empty parts drop out with their joiner. The fourth
    // flag adds no line, and the fifth gives "tags unreadable".
    const std::pair<FileEntry::TagSummary, juce::String> cases[] = {
        { { "Song", "Band", "Album" }, "Band" + dash + "Song (Album)" },
        { { "Song", "Band", "" }, "Band" + dash + "Song" },
        { { "Song", "", "Album" }, "Song (Album)" },
        { { "", "Band", "" }, "Band" },
        { { "", "", "Album" }, "(Album)" },
        { { "", "", "", true }, "" },
        { { "", "", "", false, true }, "tags unreadable" },
    };

    const auto path = filesModel.getEntry (0).file.getFullPathName();

    for (const auto& [tags, line] : cases)
    {
        // Entries are copied, changed and set back, since the tags are replaced through
        // setEntries.
        auto entries = filesModel.getEntries();
        entries[0].tags = tags;
        filesModel.setEntries (entries);
        // The path alone when the line is empty, else the path, a newline and the line.
        EXPECT_EQ (list.model.getCellTooltip (0, FileTableModel::filenameColumn), line.isEmpty() ? path : path + "\n" + line);
        EXPECT_EQ (list.model.getCellTooltip (0, FileTableModel::typeColumn), "WAV") << "only the filename's tooltip";
    }
}

//==============================================================================
TEST_F (FileTableTest, HoveredRowFollowsTheMouseButNotOverTheHeader)
{
    moveTo (list.table, 50, rowTop (1) + 5);
    EXPECT_EQ (list.model.hoveredRow, 1);

    moveTo (list.table.getHeader(), 50, 5);
    // Over the header the hovered row stays at 1.
    EXPECT_EQ (list.model.hoveredRow, 1);

    moveTo (list.table, 50, rowTop (3) + 21);
    // 21 below the top is the last pixel of row 3, still row 3.
    EXPECT_EQ (list.model.hoveredRow, 3);

    // Below the last row.
    moveTo (list.table, 50, rowTop (4) + 5);
    // Only four entries, so row 4's place hovers no row.
    EXPECT_EQ (list.model.hoveredRow, -1);

    moveTo (list.table, 50, rowTop (0));
    EXPECT_EQ (list.model.hoveredRow, 0);

    // Leaving the list clears the hovered row.
    list.mouseExit (mouseEventAt (list.table, {}));
    EXPECT_EQ (list.model.hoveredRow, -1);
}

TEST_F (FileTableTest, TooltipsStopFiveSecondsAfterEnteringARowUntilTheNextRowOrPress)
{
    moveTo (list.table, 50, rowTop (0) + 5);
    EXPECT_TRUE (list.model.showTooltips);
    // Entering a row starts a 5000 ms timer.
    EXPECT_TRUE (list.isTimerRunning());
    EXPECT_EQ (list.getTimerInterval(), 5000);

    // Called by hand in place of waiting: it stops the timer and turns tooltips off.
    list.timerCallback();
    EXPECT_FALSE (list.isTimerRunning());
    EXPECT_FALSE (list.model.showTooltips);
    EXPECT_EQ (list.model.getCellTooltip (0, 2), "");

    // Within the same row nothing changes.
    moveTo (list.table, 80, rowTop (0) + 10);
    EXPECT_FALSE (list.model.showTooltips);
    EXPECT_FALSE (list.isTimerRunning());

    // A press turns tooltips back on and restarts the 5000 ms timer.
    list.mouseDown (mouseEventAt (list.table, { 80.0f, (float) rowTop (0) + 10 }));
    EXPECT_TRUE (list.model.showTooltips);
    EXPECT_EQ (list.getTimerInterval(), 5000);

    list.timerCallback();
    // After the timer ran out, entering another row shows tooltips again.
    moveTo (list.table, 80, rowTop (1) + 10);
    EXPECT_TRUE (list.model.showTooltips);
    EXPECT_EQ (list.model.getCellTooltip (0, 2), "WAV");
}

//==============================================================================
TEST_F (FileTableTest, MenuRemovesOneRowOrClearsAll)
{
    EXPECT_EQ (menuTexts (list.model.createMenu (1)), "Remove|Clear all");

    // Removes broken.mp3, so gone.aif moves up to index 1.
    chooseFromMenu (list.model, 1, "Remove");
    EXPECT_EQ (filesModel.size(), 3);
    EXPECT_EQ (qentest::countRead (filesModel.getEntries()), 2);
    EXPECT_EQ (filesModel.getEntry (1).file.getFileName(), "gone.aif");

    // The table follows through the broadcast.
    EXPECT_TRUE (qentest::pumpUntil ([this] { return list.table.getRowContainingPosition (50, rowTop (3) + 5) == -1; }, 2000));
    EXPECT_EQ (list.table.getRowContainingPosition (50, rowTop (2) + 5), 2);

    // Clear all empties the model from any row.
    chooseFromMenu (list.model, 0, "Clear all");
    EXPECT_TRUE (filesModel.isEmpty());
    EXPECT_EQ (qentest::countRead (filesModel.getEntries()), 0);
    EXPECT_TRUE (qentest::pumpUntil ([this] { return list.table.getRowContainingPosition (50, rowTop (0) + 5) == -1; }, 2000));
}

TEST_F (FileTableTest, RemovingTheLastReadEntryKeepsNextToReadAtTheEnd)
{
    // Drops the waiting entry first, so the removed row 2 is the last one and was read.
    filesModel.removeEntry (3);
    ASSERT_EQ (qentest::countRead (filesModel.getEntries()), 3);

    chooseFromMenu (list.model, 2, "Remove");

    EXPECT_EQ (filesModel.size(), 2);
    EXPECT_EQ (qentest::countRead (filesModel.getEntries()), 2);
}

TEST_F (FileTableTest, OnlyAPopupClickOpensTheMenu)
{
    struct Case
    {
        juce::ModifierKeys mods;
        bool opens;
    };

    // A plain left click opens nothing; a right click or a ctrl-left click opens the menu.
    const Case cases[] = {
        { juce::ModifierKeys::leftButtonModifier, false },
        { juce::ModifierKeys::rightButtonModifier, true },
        { juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier), true },
    };

    for (const auto& c : cases)
    {
        // Posted before the click: a menu's modal loop delivers it while the menu is up.
        bool menuWasUp = false;
        juce::MessageManager::callAsync ([&menuWasUp] {
            // Notes whether a modal component is up and dismisses every menu, so the menu's loop
            // returns.
            menuWasUp = juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
            juce::PopupMenu::dismissAllActiveMenus();
        });

        // A click on row 0 in the Size column.
        list.model.cellClicked (0, 3, mouseEventAt (list.table, { 50.0f, 40.0f }, c.mods));
        qentest::pumpMessages (50);

        EXPECT_EQ (menuWasUp, c.opens) << c.mods.getRawFlags();
        // Dismissing ran no menu action, so all four entries remain.
        EXPECT_EQ (filesModel.size(), 4);
    }
}

TEST_F (FileTableTest, ARightClickOnTheHeaderOpensNoMenu)
{
    // The header's own menu would offer to auto-size columns that cannot be
    // resized. It would open at once on the press; the header finds the column
    // under the pointer on the screen.
    qentest::showOnDesktop (list, { 600, 100 });
    auto& header = list.table.getHeader();
    header.mouseMove (mouseEventAt (header, { 250.0f, 10.0f }));
    header.mouseDown (mouseEventAt (header, { 250.0f, 10.0f }, juce::ModifierKeys::rightButtonModifier));

    // No modal component means no menu opened.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    // Closes any menu and lets its messages run before the next test.
    juce::PopupMenu::dismissAllActiveMenus();
    qentest::pumpMessages (50);
}

TEST (FileTable, NoBroadcastReachesADestroyedTable)
{
    const qentest::TestRegistry registry { qentest::Helper::none };
    FilesModel filesModel { registry };
    qentest::ChangeCounter counter;
    filesModel.addChangeListener (&counter);

    // The table's memory is wiped once it is destroyed: a broadcast still
    // addressed to it would call through an empty table of virtual functions
    // and end the program.
    alignas (FileTable) unsigned char storage[sizeof (FileTable)];
    auto* list = new (storage) FileTable (filesModel);
    list->~FileTable();
    // Zeroes the storage, leaving no valid virtual table behind.
    std::fill (std::begin (storage), std::end (storage), (unsigned char) 0);

    // Sent synchronously, so every listener is called now. The test passes only if the destroyed
    // table is no longer among them.
    filesModel.sendSynchronousChangeMessage();
    EXPECT_EQ (counter.count, 1) << "the broadcast went out";
    filesModel.removeChangeListener (&counter);
}

TEST_F (FileTableTest, DecodedFilesShowTheirContainerAndTheCodingInTheTooltip)
{
    // A decoded entry whose name ends in ".M4A"; its coding is set to "AAC" below.
    auto memo = qentest::listedEntry (folder.getChildFile ("voice memo.M4A"), InputType::decoded, "3.3s", 32, 44100.0);
    memo.coding = "AAC";
    auto silent = qentest::listedEntry (folder.getChildFile ("film.mp4"), InputType::decoded, "-", 0, 0.0, FileEntry::unreadable);
    silent.refusal = "No sound in this file";
    filesModel.setEntries ({ memo, silent });
    list.changeListenerCallback (nullptr);

    // The Type cell shows the file's extension in capitals: "M4A", and "MP4" for "film.mp4".
    EXPECT_EQ (list.model.getCellText (0, 2), "M4A");
    // The tooltip is the container and the coding joined by ": ".
    EXPECT_EQ (list.model.getCellTooltip (0, 2), "M4A: AAC");
    EXPECT_EQ (list.model.getCellText (1, 2), "MP4");

    // The refusal is the tooltip of every column of the unreadable entry.
    for (int column = 1; column <= 6; ++column)
        EXPECT_EQ (list.model.getCellTooltip (1, column), "No sound in this file") << column;
}
