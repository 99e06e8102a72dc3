#include "support/WindowTestSupport.h"
#include "support/TestRegistry.h"

#include "app/MainComponent.h"

namespace
{
    const juce::KeyPress returnKey (juce::KeyPress::returnKey);
    const juce::KeyPress ctrlReturn (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0);
    const juce::KeyPress escapeKey (juce::KeyPress::escapeKey);
    const juce::KeyPress altT ('t', juce::ModifierKeys::altModifier, 0);

    /** The window's content on the desktop, listening to its keys as the window
        does, its start and cancel actions counted instead of run.
    */
    class WindowKeysTest : public testing::Test
    {
    protected:
        WindowKeysTest()
        {
            main->goButton.onClick = [this] { ++starts; };
            main->convertOverlay.cancelButton.onClick = [this] { ++cancels; };
            main->addKeyListener (&main->keys);
            main->addToDesktop (0);
            main->setVisible (true);
        }

        ~WindowKeysTest() override
        {
            setConverting (false);
            main->filesModel.clear();
            main->removeKeyListener (&main->keys);
            main = nullptr;
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        }

        // A batch set up but never given its thread runs until it is cancelled.
        void setConverting (bool converting)
        {
            if (converting && ! main->converter.isConverting())
                main->converter.setUpBatch (main->filesModel, folder.folder, wav16);
            else if (! converting)
                main->converter.cancelBatch();
        }

        void listOneFile()
        {
            main->filesModel.setEntries ({ qentest::listedEntry (folder.getChildFile ("take.wav"), 0, "1.0s", 16, 44100.0) });
            main->fileTable.setVisible (true);
        }

        /** Presses the key as the window's peer hands it on: to the focused part
            first, then up to the window.
        */
        bool press (const juce::KeyPress& key)
        {
            return main->getPeer()->handleKeyPress (key);
        }

        qentest::TemporaryFolder folder;
        std::unique_ptr<MainComponent> main = std::make_unique<MainComponent> (qentest::findHelper (qentest::Helper::none));
        int starts = 0, cancels = 0;
    };

    struct KeyCase
    {
        const char* what;
        juce::KeyPress key;
        bool listed, converting;
        int starts, cancels;
    };

    // Each key does what the mouse could do at that moment, and nothing else.
    const KeyCase keyCases[] = {
        { "Return with files listed", returnKey, true, false, 1, 0 },
        { "Ctrl+Return with files listed", ctrlReturn, true, false, 1, 0 },
        { "Return with nothing listed", returnKey, false, false, 0, 0 },
        { "Ctrl+Return with nothing listed", ctrlReturn, false, false, 0, 0 },
        { "Ctrl+Return during a batch", ctrlReturn, true, true, 0, 0 },
        { "Escape during a batch", escapeKey, true, true, 0, 1 },
        { "Escape without a batch", escapeKey, true, false, 0, 0 },
        { "Alt+T during a batch", altT, true, true, 0, 0 },
    };
}

TEST_F (WindowKeysTest, EachKeyActsOnlyWhenTheMouseCould)
{
    for (const auto& c : keyCases)
    {
        main->filesModel.clear();

        if (c.listed)
            listOneFile();

        setConverting (c.converting);
        starts = cancels = 0;

        EXPECT_EQ (press (c.key), c.starts + c.cancels > 0) << c.what;
        EXPECT_EQ (starts, c.starts) << c.what;
        EXPECT_EQ (cancels, c.cancels) << c.what;
    }
}

TEST_F (WindowKeysTest, KeysReachTheWindowWhateverHasTheFocus)
{
    listOneFile();
    auto& table = main->fileTable.table;
    table.updateContent();
    table.selectRow (0);

    // The table takes Return for its selected row, and the selector opens its
    // menu on Return: Ctrl+Return starts a batch from either.
    juce::Component* const focused[] = { nullptr, &table, &main->outputSelector };

    for (auto* component : focused)
    {
        if (component != nullptr)
        {
            component->grabKeyboardFocus();
            ASSERT_TRUE (qentest::pumpUntil ([component] { return component->hasKeyboardFocus (false); }, 2000));
        }

        starts = 0;
        EXPECT_TRUE (press (ctrlReturn));
        EXPECT_EQ (starts, 1);

        if (component != &main->outputSelector)
        {
            EXPECT_TRUE (press (returnKey));
            EXPECT_EQ (starts, 2);
        }

        setConverting (true);
        cancels = 0;
        EXPECT_TRUE (press (escapeKey));
        EXPECT_EQ (cancels, 1);
        setConverting (false);
    }
}
