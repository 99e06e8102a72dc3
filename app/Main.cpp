#include "app/MainComponent.h"

/** The application object: one window, one instance, quits at once when asked. */
class qenConvertApplication : public juce::JUCEApplication
{
public:
    qenConvertApplication() = default;

    const juce::String getApplicationName() override    { return "qenConverter"; }
    const juce::String getApplicationVersion() override { return "1.0.2"; }
    bool moreThanOneInstanceAllowed() override          { return false; }

    void initialise (const juce::String&) override
    {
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
            setResizeLimits (400, 400, 400, tallestUsableDisplayHeight());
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

    private:
        static int tallestUsableDisplayHeight()
        {
            int tallest = 0;

            for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
                tallest = juce::jmax (tallest, display.userArea.getHeight());

            return tallest;
        }

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    std::unique_ptr<MainWindow> mainWindow;
};

START_JUCE_APPLICATION (qenConvertApplication)
