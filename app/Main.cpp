#include "app/MainComponent.h"
#include "app/QuitSignals.h"

#include <csignal>

/** The application object: one window, one instance, quits at once when asked,
    by the window, the system or a signal.
*/
class qenConvertApplication : public juce::JUCEApplication
{
public:
    qenConvertApplication() = default;

    const juce::String getApplicationName() override    { return "qenConverter"; }
    const juce::String getApplicationVersion() override { return "1.0.2"; }
    bool moreThanOneInstanceAllowed() override          { return false; }

    void initialise (const juce::String&) override
    {
        // A write beyond the process's file-size limit then fails (EFBIG) and the
        // batch ends, instead of the signal ending the application.
        std::signal (SIGXFSZ, SIG_IGN);
        quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });
        mainWindow = std::make_unique<MainWindow> (getApplicationName());
    }

    void shutdown() override
    {
        mainWindow = nullptr;
    }

    void anotherInstanceStarted (const juce::String&) override {}

    void systemRequestedQuit() override
    {
        quit();
    }

    //==============================================================================
    class MainWindow : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (const juce::String& name)
            : DocumentWindow (name,
                              juce::Desktop::getInstance().getDefaultLookAndFeel()
                                  .findColour (juce::ResizableWindow::backgroundColourId),
                              DocumentWindow::allButtons,
                              false)
        {
            setUsingNativeTitleBar (true);
            setContentOwned (new MainComponent(), true);
            setResizable (true, true);
            applyResizeLimits();
            centreWithSize (getWidth(), getHeight());

            // Put on the desktop only now that the window has its final size: a
            // window manager can otherwise keep the size of an empty window.
            addToDesktop();
            setVisible (true);
        }

        void closeButtonPressed() override
        {
            juce::JUCEApplication::getInstance()->systemRequestedQuit();
        }

        // The window manager's frame becomes known only after the window is shown.
        void moved() override
        {
            DocumentWindow::moved();
            applyResizeLimits();
        }

        void resized() override
        {
            DocumentWindow::resized();
            applyResizeLimits();
        }

    private:
        // JUCE applies the limits to the window including the native frame; the
        // content must stay 400 wide and at least 400 high within it, and the
        // whole window no taller than the tallest display's usable area.
        void applyResizeLimits()
        {
            const auto frame = getPeer() != nullptr ? getPeer()->getFrameSize() : juce::BorderSize<int>();

            if (limitsApplied && frame == frameOfLimits)
                return;

            limitsApplied = true;
            frameOfLimits = frame;

            const auto width = 400 + frame.getLeftAndRight();
            setResizeLimits (width, 400 + frame.getTopAndBottom(), width, maximumHeight);
        }

        static int tallestUsableDisplayHeight()
        {
            int tallest = 0;

            for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
                tallest = juce::jmax (tallest, display.userArea.getHeight());

            return tallest;
        }

        const int maximumHeight = tallestUsableDisplayHeight();
        bool limitsApplied = false;
        juce::BorderSize<int> frameOfLimits;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<MainWindow> mainWindow;
};

START_JUCE_APPLICATION (qenConvertApplication)
