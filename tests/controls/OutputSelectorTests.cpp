#include "support/MouseInput.h"
#include "support/WindowTestSupport.h"

#include "controls/OutputSelector.h"

namespace
{
    struct MenuItem
    {
        int id;
        juce::String text;
        bool ticked, enabled;
    };

    /** The application's look and feel, noting every menu item it draws. */
    struct RecordingLookAndFeel : public qen::QENLaF
    {
        void drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area, bool isHighlighted,
                                           const juce::PopupMenu::Item& item, const juce::PopupMenu::Options& options) override
        {
            items.push_back ({ item.itemID, item.text, item.isTicked, item.isEnabled });
            qen::QENLaF::drawPopupMenuItemWithOptions (g, area, isHighlighted, item, options);
        }

        std::vector<MenuItem> items;
    };

    const char* const texts[] = {
        "16 bit WAV", "24 bit WAV", "16 bit AIFF", "24 bit AIFF",
        "128kbps MP3", "192kbps MP3", "320kbps MP3",
        "128kbps OGG", "192kbps OGG", "320kbps OGG",
        "FLAC (low compression)", "FLAC (med compression)", "FLAC (high compression)"
    };

    class OutputSelectorTest : public testing::Test
    {
    protected:
        OutputSelectorTest()
        {
            juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
            selector->setBounds (30, 110, 280, 30);
        }

        ~OutputSelectorTest() override
        {
            selector = nullptr;
            qentest::pumpMessages (200);
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        }

        /** What the user does once the menu is open: the keys pressed in it, or none to dismiss it. */
        struct MenuAction
        {
            int downPresses = 0; // then return; 0 dismisses with escape
        };

        /** A left mouse-up on the selector; while the menu is open, notes its items
            and chooses or dismisses. Returns whether a menu opened.
        */
        bool clickAndAnswer (MenuAction action, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
        {
            return openAndAnswer (action, [this, buttons] { selector->mouseUp (qentest::mouseUpEvent (*selector, buttons)); });
        }

        /** The same with a key pressed on the selector; also returns whether it took the key. */
        bool pressAndAnswer (MenuAction action, const juce::KeyPress& key, bool& keyTaken)
        {
            return openAndAnswer (action, [this, key, &keyTaken] { keyTaken = selector->keyPressed (key); });
        }

        bool openAndAnswer (MenuAction action, const std::function<void()>& open)
        {
            menuItems.clear();
            auto opened = std::make_shared<bool> (false);

            juce::MessageManager::callAsync ([this, action, opened] {
                auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);

                if (menu == nullptr)
                    return;

                *opened = true;
                juce::Image image (juce::Image::ARGB, juce::jmax (1, menu->getWidth()), juce::jmax (1, menu->getHeight()), true);
                juce::Graphics g (image);

                // Only this painting counts: the menu's own window paints as well, at times of its own.
                lookAndFeel.items.clear();
                menu->paintEntireComponent (g, false);
                menuItems = lookAndFeel.items;

                for (int i = 0; i < action.downPresses; ++i)
                    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));

                menu->keyPressed (juce::KeyPress (action.downPresses > 0 ? juce::KeyPress::returnKey
                                                                         : juce::KeyPress::escapeKey));
            });

            open();
            qentest::pumpMessages (20);
            return *opened;
        }

        RecordingLookAndFeel lookAndFeel;
        std::vector<MenuItem> menuItems;
        std::unique_ptr<OutputSelector> selector = std::make_unique<OutputSelector>();
    };
}

// The MP3 encoder is a library the program links: its three choices are always there.
TEST_F (OutputSelectorTest, MenuHasThirteenItems)
{
    ASSERT_TRUE (clickAndAnswer ({}));
    qentest::pumpMessages (200);
    ASSERT_EQ (menuItems.size(), 13u);

    for (size_t i = 0; i < menuItems.size(); ++i)
    {
        const auto& item = menuItems[i];
        EXPECT_EQ (item.id, 100 + (int) i);
        EXPECT_EQ (item.text, texts[item.id - 100]);
        EXPECT_TRUE (item.enabled);
        EXPECT_EQ (item.ticked, item.id == 100) << item.text;
    }
}

TEST_F (OutputSelectorTest, ChoosingAnItemKeepsItAndTicksItNextTime)
{
    struct Step
    {
        int downPresses;
        int expectedChoice;
    };

    // Down from the top: the first press highlights the first item.
    const Step steps[] = {
        { 9, 8 },   // "192kbps OGG"
        { 0, 8 },   // dismissed: kept
        { 13, 12 }, // "FLAC (high compression)"
        { 1, 0 },
    };

    for (const auto& step : steps)
    {
        const auto before = selector->selectedChoice;
        ASSERT_TRUE (clickAndAnswer ({ step.downPresses }));
        EXPECT_EQ (selector->selectedChoice, step.expectedChoice);

        std::vector<int> ticked;

        for (const auto& item : menuItems)
            if (item.ticked)
                ticked.push_back (item.id);

        EXPECT_EQ (ticked, std::vector<int> { 100 + before });

        qentest::pumpMessages (200);
    }
}

TEST_F (OutputSelectorTest, SpaceAndReturnOpenTheMenuAtTheCurrentChoice)
{
    // The focus comes by Tab only: after a click, Return is still the window's.
    EXPECT_TRUE (selector->getWantsKeyboardFocus());
    EXPECT_FALSE (selector->getMouseClickGrabsKeyboardFocus());

    struct Case
    {
        juce::KeyPress key;
        int downPresses;
        bool opens;
        int expectedChoice;
    };

    // Opened from the keyboard the current choice (8) is highlighted: the arrows
    // go on from it. Other keys, and Return with a modifier, are left to the window.
    const Case cases[] = {
        { juce::KeyPress (juce::KeyPress::spaceKey), 1, true, 9 },
        { juce::KeyPress (juce::KeyPress::returnKey), 2, true, 10 },
        { juce::KeyPress (juce::KeyPress::returnKey), 0, true, 8 },
        { juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0), 1, false, 8 },
        { juce::KeyPress ('t', juce::ModifierKeys::altModifier, 0), 1, false, 8 },
        { juce::KeyPress (juce::KeyPress::downKey), 1, false, 8 },
    };

    for (const auto& c : cases)
    {
        selector->selectedChoice = 8;
        auto keyTaken = false;
        EXPECT_EQ (pressAndAnswer ({ c.downPresses }, c.key, keyTaken), c.opens) << c.key.getTextDescription();
        EXPECT_EQ (keyTaken, c.opens) << c.key.getTextDescription();
        EXPECT_EQ (selector->selectedChoice, c.expectedChoice) << c.key.getTextDescription();
        ASSERT_TRUE (qentest::pumpUntil ([this] { return ! selector->menuShowing; }, 1000));
    }
}

// The MP3 items are always there, between the AIFFs and the Oggs.
TEST_F (OutputSelectorTest, TheItemAfterTheAiffsIsTheFirstMp3)
{
    ASSERT_TRUE (clickAndAnswer ({ 5 }));
    EXPECT_EQ (selector->selectedChoice, mp3Cbr128);
}

TEST_F (OutputSelectorTest, ASecondClickWithin150MillisecondsDoesNothing)
{
    ASSERT_TRUE (clickAndAnswer ({}));
    EXPECT_TRUE (selector->menuShowing);
    EXPECT_FALSE (clickAndAnswer ({}));

    ASSERT_TRUE (qentest::pumpUntil ([this] { return ! selector->menuShowing; }, 1000));
    EXPECT_TRUE (clickAndAnswer ({}));
}

TEST_F (OutputSelectorTest, RightClickAndDisabledSelectorDoNothing)
{
    EXPECT_FALSE (clickAndAnswer ({}, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (clickAndAnswer ({}, juce::ModifierKeys::middleButtonModifier));

    juce::Component parent;
    parent.addAndMakeVisible (*selector);
    parent.setEnabled (false);
    EXPECT_FALSE (clickAndAnswer ({}));
    EXPECT_FALSE (selector->menuShowing);

    parent.setEnabled (true);
    EXPECT_TRUE (clickAndAnswer ({}));
    parent.removeChildComponent (selector.get());
}

TEST_F (OutputSelectorTest, DelayedResetLeavesADestroyedSelectorAlone)
{
    ASSERT_TRUE (clickAndAnswer ({ 2 }));
    selector = nullptr;
    qentest::pumpMessages (300);
}

//==============================================================================
TEST_F (OutputSelectorTest, ClickableWidthEndsJustPastTheArrow)
{
    EXPECT_EQ (selector->clickableWidth, 1000);
    EXPECT_TRUE (selector->hitTest (999, 15));

    for (const auto choice : { 0, 6, 9 })
    {
        selector->selectedChoice = choice;
        const auto image = qentest::render (*selector);

        // The arrow is white, 10 wide at y 11; its right end is 2 short of the clickable width.
        int arrowRight = -1;

        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, 12).getBrightness() > 0.5f)
                arrowRight = x;

        EXPECT_GE (selector->clickableWidth - arrowRight, 1) << texts[choice];
        EXPECT_LE (selector->clickableWidth - arrowRight, 3) << texts[choice];
        EXPECT_TRUE (selector->hitTest (selector->clickableWidth - 1, 0));
        EXPECT_FALSE (selector->hitTest (selector->clickableWidth, 15));

        // The window sends clicks right of it to whatever lies behind the selector.
        juce::Component parent;
        parent.setSize (400, 200);
        parent.setVisible (true);
        parent.addAndMakeVisible (*selector);
        EXPECT_EQ (parent.getComponentAt (30 + selector->clickableWidth - 1, 120), selector.get());
        EXPECT_EQ (parent.getComponentAt (30 + selector->clickableWidth, 120), &parent);
        parent.removeChildComponent (selector.get());
    }
}

TEST_F (OutputSelectorTest, PaintsLabelChoiceAndArrowApart)
{
    const auto image = [this] (int choice) {
        selector->selectedChoice = choice;
        return qentest::render (*selector);
    };

    const auto whiteIn = [] (const juce::Image& painted, juce::Rectangle<int> area) {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += painted.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;

        return count;
    };

    // The choice has the 164 pixels from x 100 to 16 short of the edge: a longer
    // one is condensed into them and the arrow follows it, inside the selector.
    for (const auto choice : { 9, 12 })
    {
        const auto painted = image (choice);
        const auto naturalWidth = qen::Fonts::SpartanMB::regular.withPointHeight (13.0f).getStringWidthFloat (texts[choice]);
        const auto textWidth = (int) std::ceil (juce::jmin (naturalWidth, 164.0f));
        const auto arrowLeft = 100 + textWidth + 4;

        EXPECT_GT (whiteIn (painted, { 5, 5, 90, 20 }), 50) << texts[choice];                 // "Convert to:"
        EXPECT_EQ (whiteIn (painted, { 96, 0, 4, 30 }), 0) << texts[choice];                  // a gap before the choice
        EXPECT_GT (whiteIn (painted, { 100, 5, textWidth, 20 }), 50) << texts[choice];        // the choice
        EXPECT_EQ (whiteIn (painted, { 100 + textWidth + 1, 0, 2, 30 }), 0) << texts[choice]; // the gap
        EXPECT_EQ (whiteIn (painted, { arrowLeft + 4, 12, 2, 5 }), 10) << texts[choice];      // the arrow's middle
        EXPECT_EQ (whiteIn (painted, { arrowLeft, 0, 12, 10 }), 0) << texts[choice];          // nothing above it
        EXPECT_EQ (whiteIn (painted, { arrowLeft, 20, 12, 10 }), 0) << texts[choice];         // nor below
        EXPECT_LE (selector->clickableWidth, selector->getWidth()) << texts[choice];
    }
}

TEST_F (OutputSelectorTest, NarrowSelectorHasNoRoomForTheChoiceAndPutsTheArrowBeyondItsEdge)
{
    selector->setSize (80, 30);
    qentest::render (*selector);

    EXPECT_EQ (selector->clickableWidth, 80 + 4 + 12);
}
