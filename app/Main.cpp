#include "app/InstanceChannel.h"
#include "app/MainComponent.h"
#include "app/QuitSignals.h"
#include "app/WindowOpening.h"

#include <csignal>
#include <iostream>

/** The application object: one window, one instance, quits at once when asked,
    by the window, the system or a signal.
*/
class qenConvertApplication : public juce::JUCEApplication
{
public:
    qenConvertApplication() = default;

    const juce::String getApplicationName() override { return "qenConverter"; }
    const juce::String getApplicationVersion() override { return QEN_VERSION; }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise (const juce::String&) override
    {
        // A write beyond the process's file-size limit then fails (EFBIG) and the
        // batch ends, instead of the signal ending the application.
        std::signal (SIGXFSZ, SIG_IGN);
        quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });
        mainWindow = std::make_unique<MainWindow> (getApplicationName());
        openPaths (InstanceChannel::toAbsolutePaths (getCommandLineParameterArray()));
        channel = std::make_unique<InstanceChannel> (InstanceChannel::getUserSocket(), [this] (const juce::StringArray& paths) {
            openPaths (paths);
            mainWindow->toFront (true);
        });
    }

    void shutdown() override
    {
        // JUCE ends a launch that finds the application running before initialise:
        // its paths go to the running window.
        if (mainWindow == nullptr && ! InstanceChannel::handOver (getCommandLineParameterArray()))
        {
            std::cerr << "qenConverter is running but did not take the paths" << std::endl;
            setApplicationReturnValue (1);
        }

        channel = nullptr;
        mainWindow = nullptr;
        quitSignals = nullptr;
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
                              juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                              DocumentWindow::allButtons,
                              false)
        {
            setUsingNativeTitleBar (true);
            auto* content = new MainComponent (FormatRegistry::findDecoder());
            setContentOwned (content, true);

            // Keys that nothing inside the window uses end here.
            addKeyListener (&content->keys);
            setResizable (true, true);

            // Put on the desktop only now that the window has its size: a window
            // manager can otherwise keep the size of an empty window.
            opening.show();
        }

        // The window takes the focus itself when it is activated; its content
        // holds it instead, so that Tab goes on to the parts that take keys.
        void focusGained (FocusChangeType) override
        {
            if (auto* content = getContentComponent())
                content->grabKeyboardFocus();
        }

        void closeButtonPressed() override
        {
            juce::JUCEApplication::getInstance()->systemRequestedQuit();
        }

        // The window manager's frame can change once the window is shown.
        void moved() override
        {
            DocumentWindow::moved();
            opening.applyResizeLimits();
        }

        void resized() override
        {
            DocumentWindow::resized();
            opening.applyResizeLimits();
        }

    private:
        // The content is 400 wide and at least 400 high, opening at 600 high
        // where the display holds it with the frame.
        WindowOpening opening { *this, 400, 400, 600 };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    void openPaths (const juce::StringArray& paths)
    {
        if (auto* content = dynamic_cast<MainComponent*> (mainWindow->getContentComponent()))
            content->openPaths (paths);
    }

    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<InstanceChannel> channel;
};

START_JUCE_APPLICATION (qenConvertApplication)
