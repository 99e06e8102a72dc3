/*
 * Checks how the start and cancel buttons are coloured and how they respond to the mouse. Each
 * button is shown on the desktop, and the pointer is moved onto or away from it, optionally with
 * the left button held, before it is rendered. Then a few fill pixels and the brightness of the
 * text are sampled and compared with the expected look. The start button is given a list and an
 * engine of its own through a helper base class. The fixture fills or empties that list and starts
 * or cancels that batch between cases. A typed suite runs the same click tests against both
 * buttons.
 */
#include "support/MouseInput.h"
#include "support/ConversionTestSupport.h"
#include "support/WindowTestSupport.h"

#include "controls/CancelButton.h"
#include "controls/GoButton.h"

namespace
{
    // pressedAway is the press held while the pointer has been dragged off the button.
    enum class Pointer
    {
        away,
        over,
        pressed,
        pressedAway
    };

    const char* describe (Pointer pointer)
    {
        switch (pointer)
        {
            case Pointer::away: return "pointer away";
            case Pointer::over: return "pointer over";
            case Pointer::pressed: return "pressed";
            case Pointer::pressedAway: return "pressed, pointer dragged away";
        }

        // Reached only for a value outside the enum, which keeps the function returning on every
        // path.
        return "";
    }

    struct Look
    {
        juce::uint32 fill;
        bool whiteText;
    };

    const juce::Point<int> windowPosition { 700, 700 };
    // The middle of an 86 by 26 button, used both for moving the pointer and for the mouse events.
    const juce::Point<float> middle { 43.0f, 13.0f };

    /** Puts the pointer in the state, renders the button, then lets the button go. */
    template <typename Button>
    juce::Image renderWith (Button& button, Pointer pointer)
    {
        const auto over = pointer == Pointer::over || pointer == Pointer::pressed;
        EXPECT_TRUE (over ? qentest::movePointerOnto (button, middle.toInt())
                          : qentest::movePointerAway (button));

        // Both pressed states send the press at the middle; pressedAway moves the pointer away
        // first.
        const auto pressed = pointer == Pointer::pressed || pointer == Pointer::pressedAway;

        if (pressed)
            qentest::sendMouse (button, middle, juce::ModifierKeys::leftButtonModifier);

        auto image = qentest::render (button);

        // The release follows the render, so the next case starts with the button up.
        if (pressed)
            qentest::sendMouse (button, middle);

        return image;
    }

    void expectLook (const juce::Image& image, Look look, const juce::String& what)
    {
        // Inside the rounded corners the fill is plain; the text sits in the middle.
        EXPECT_EQ (image.getPixelAt (4, 4).getARGB(), look.fill) << what;
        // Sampled four pixels in from the far corner, inside the rounded corners, just as (4, 4)
        // is at the near corner.
        EXPECT_EQ (image.getPixelAt (image.getWidth() - 5, image.getHeight() - 5).getARGB(), look.fill) << what;

        float brightest = 0.0f, darkest = 1.0f;

        // These rows and columns keep clear of the edges, so the brightest or darkest pixel found
        // comes from the text.
        for (int y = 6; y < image.getHeight() - 6; ++y)
            for (int x = 20; x < image.getWidth() - 20; ++x)
            {
                brightest = juce::jmax (brightest, image.getPixelAt (x, y).getBrightness());
                darkest = juce::jmin (darkest, image.getPixelAt (x, y).getBrightness());
            }

        if (look.whiteText)
            EXPECT_GT (brightest, 0.95f) << what;
        else
            EXPECT_LT (darkest, 0.05f) << what;
    }

    // Declared as the first base so its batch is built before GoButton, whose constructor takes
    // references to the batch's model and converter.
    struct ListAndEngine
    {
        qentest::Batch batch;
    };

    /** A start button with a list and an engine of its own. */
    struct GoButtonOfItsOwn : private ListAndEngine, public GoButton
    {
        GoButtonOfItsOwn() : GoButton (batch.model, batch.converter) {}

        using ListAndEngine::batch;
    };

    /** The start button, counting its paints. */
    struct WatchedGoButton : public GoButtonOfItsOwn
    {
        void paint (juce::Graphics& g) override
        {
            GoButton::paint (g);
            // Counted after the real paint, so a test can wait for a repaint that a change caused.
            ++paints;
        }

        int paints = 0;
    };

    class GoButtonTest : public testing::Test
    {
    protected:
        GoButtonTest() { qentest::showOnDesktop (button, windowPosition); }

        // Cancel any batch and empty the list before the button and folder are destroyed.
        ~GoButtonTest() override
        {
            setBatchRunning (false);
            setEntries (0);
        }

        void setEntries (int count)
        {
            std::vector<FileEntry> entries;

            for (int i = 0; i < count; ++i)
                entries.push_back (qentest::listedEntry (juce::File ("/nowhere/" + juce::String (i) + ".wav"), 0, "1.0s", 16, 44100.0));

            button.batch.model.setEntries (entries);
        }

        // A batch set up but never given a thread runs until it is cancelled.
        void setBatchRunning (bool running)
        {
            // Prepare only when no batch is running, so a second case that wants a running batch
            // does not prepare another one.
            if (running && ! button.batch.converter.isConverting())
                button.batch.prepare (destination.folder, wav16);
            else if (! running)
                button.batch.cancel();
        }

        const qentest::TemporaryFolder destination;
        WatchedGoButton button;
    };
}

TEST_F (GoButtonTest, ColourFollowsListBatchAndPointer)
{
    button.setSize (86, 26);

    struct Case
    {
        int entries;
        bool batchRuns;
        Pointer pointer;
        Look look;
    };

    // Green only with entries and no running batch: brighter under the pointer, brighter again
    // when pressed, and back to resting green when the press is dragged away. With an empty list
    // or a running batch the button is dark grey with dark text.
    const Case cases[] = {
        { 0, false, Pointer::away, { 0xFF222222, false } },
        { 0, false, Pointer::over, { 0xFF222222, false } },
        { 0, false, Pointer::pressed, { 0xFF222222, false } },
        { 3, false, Pointer::away, { 0xFF089019, true } },
        { 3, false, Pointer::over, { 0xFF0CCA23, true } },
        { 3, false, Pointer::pressed, { 0xFF51D961, true } },
        { 3, false, Pointer::pressedAway, { 0xFF089019, true } },
        { 3, true, Pointer::away, { 0xFF222222, false } },
        { 3, true, Pointer::over, { 0xFF222222, false } },
    };

    for (const auto& c : cases)
    {
        setEntries (c.entries);
        setBatchRunning (c.batchRuns);
        expectLook (renderWith (button, c.pointer), c.look,
                    juce::String (c.entries) + " entries, " + (c.batchRuns ? "a batch runs, " : "") + describe (c.pointer));
    }
}

TEST_F (GoButtonTest, FollowsEveryChangeOfTheListWithThePointerAway)
{
    button.setSize (86, 26);
    ASSERT_TRUE (qentest::movePointerAway (button));
    auto& model = button.batch.model;

    struct Step
    {
        const char* what;
        std::function<void()> change;
        juce::uint32 fill;
    };

    const Step steps[] = {
        { "a drop", [&model] { model.addFiles ({ "/nowhere/a.wav", "/nowhere/b.wav" }); }, 0xFF089019 },
        { "removing one of two", [&model] { model.removeEntry (0); }, 0xFF089019 },
        { "removing the last", [&model] { model.removeEntry (0); }, 0xFF222222 },
        { "a second drop", [&model] { model.addFiles ({ "/nowhere/c.wav" }); }, 0xFF089019 },
        { "Clear all, or a batch's end", [&model] { model.clear(); }, 0xFF222222 },
    };

    for (const auto& step : steps)
    {
        // Let earlier repaints settle, so the count below sees only the repaint this change
        // causes.
        qentest::pumpMessages (50);
        const auto paintsBefore = button.paints;
        step.change();

        // Repainted by the change alone, and showing the list as it is once the
        // reading thread has walked a drop.
        EXPECT_TRUE (qentest::pumpUntil ([&] { return button.paints > paintsBefore; }, 2000)) << step.what;
        EXPECT_TRUE (qentest::pumpUntil ([&] { return qentest::render (button).getPixelAt (4, 4).getARGB() == step.fill; }, 2000))
            << step.what;
    }
}

TEST_F (GoButtonTest, EmptyListShowsDimmedBlackText)
{
    button.setSize (86, 26);
    const auto image = renderWith (button, Pointer::away);

    // Black at alpha 0xCC over dark grey.
    float darkest = 1.0f;

    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 86; ++x)
            darkest = juce::jmin (darkest, image.getPixelAt (x, y).getBrightness());

    // Black at alpha 0xCC over 0x22 leaves 0x22 times 0.2, which is the darkest text pixel.
    EXPECT_NEAR (darkest, 0x22 / 255.0f * 0.2f, 0.01f);
}

TEST (CancelButton, ColourFollowsPointer)
{
    CancelButton button;
    button.setSize (100, 35);
    qentest::showOnDesktop (button, windowPosition);

    // Unlike the start button, the cancel button always has white text; only its red changes with
    // the pointer.
    const std::pair<Pointer, juce::uint32> cases[] = {
        { Pointer::away, 0xFF9E1111 },
        { Pointer::over, 0xFFDE1919 },
        { Pointer::pressed, 0xFFE75A5A },
        { Pointer::pressedAway, 0xFF9E1111 },
    };

    for (const auto& [pointer, fill] : cases)
        expectLook (renderWith (button, pointer), { fill, true }, describe (pointer));
}

//==============================================================================
template <typename Button>
class ButtonClick : public testing::Test
{
protected:
    ButtonClick()
    {
        button.setSize (86, 26);
        qentest::showOnDesktop (button, windowPosition);
        // Start with the pointer away, so no test begins hovering.
        qentest::movePointerAway (button);
        button.onClick = [this] { ++clicks; };
    }

    Button button;
    int clicks = 0;
};

using Buttons = testing::Types<GoButtonOfItsOwn, CancelButton>;
// Every test below runs once for each of the two button types.
TYPED_TEST_SUITE (ButtonClick, Buttons);

TYPED_TEST (ButtonClick, LeftClickCallsOnClickEvenWithAnEmptyList)
{
    // The start button calls onClick even with nothing listed.
    qentest::click (this->button, middle, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (this->clicks, 1);
}

TYPED_TEST (ButtonClick, LeftReleaseAfterDraggingOffStillCalls)
{
    qentest::sendMouse (this->button, middle, juce::ModifierKeys::leftButtonModifier);
    // The press is dragged far outside the button before the release, and the click still counts.
    qentest::sendMouse (this->button, { 300.0f, -200.0f }, juce::ModifierKeys::leftButtonModifier);
    qentest::sendMouse (this->button, { 300.0f, -200.0f });
    EXPECT_EQ (this->clicks, 1);
}

TYPED_TEST (ButtonClick, OtherButtonsDoNothing)
{
    qentest::click (this->button, middle, juce::ModifierKeys::rightButtonModifier);
    qentest::click (this->button, middle, juce::ModifierKeys::middleButtonModifier);
    EXPECT_EQ (this->clicks, 0);
}

TYPED_TEST (ButtonClick, WithoutCallbackAClickDoesNothing)
{
    // With no callback set, the click must not fail, and nothing is counted.
    this->button.onClick = nullptr;
    qentest::click (this->button, middle, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (this->clicks, 0);
}
