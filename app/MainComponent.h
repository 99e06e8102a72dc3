#pragma once

#include "app/WindowKeys.h"
#include "controls/AddFiles.h"
#include "controls/ConvertOverlay.h"
#include "controls/DropHint.h"
#include "controls/GoButton.h"
#include "controls/PercentDone.h"
#include "controls/FileTable.h"
#include "controls/OutputSelector.h"

/** The window's content: the header, the control bar, the file table (or,
    while nothing is listed, the hint to drop files) and the overlays. It takes
    dropped files, starts a batch when "Convert" is clicked, holds the window's
    keys, and plays silence on the default audio output.
*/
class MainComponent : public juce::AudioAppComponent,
                      public juce::FileDragAndDropTarget,
                      private juce::Timer,
                      private juce::ChangeListener,
                      private juce::ComponentListener
{
public:
    /** Reads the decoding helper's types with decodingHelper where it exists. */
    explicit MainComponent (const juce::File& decodingHelper);
    ~MainComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;

    //==============================================================================
    // What the window converts with: declared first, so that every control that
    // holds them goes first.
    FormatRegistry registry;
    FilesModel filesModel { registry };
    Converter converter { registry, Converter::windowPacing };

    juce::Image logo;
    OutputSelector outputSelector;
    AddFiles addFilesOverlay;
    FileTable fileTable { filesModel };
    DropHint dropHint;
    GoButton goButton { filesModel, converter };
    PercentDone percentDone;
    ConvertOverlay convertOverlay { converter };
    qen::QENLaF appLookAndFeel;
    juce::SharedResourcePointer<juce::TooltipWindow> tooltipWindow;

    /** The window's keys: Ctrl+Q and Ctrl+W quit as closing the window does,
        Escape cancels a batch as "Cancel" does, Ctrl+Return (and Return) start
        "Convert" when it is green, Alt+T opens the output menu. The window
        listens to it; the table does too, since it would keep Return.
    */
    WindowKeys keys { {
        { juce::KeyPress ('q', juce::ModifierKeys::ctrlModifier, 0), [] { return quit(); } },
        { juce::KeyPress ('w', juce::ModifierKeys::ctrlModifier, 0), [] { return quit(); } },
        { juce::KeyPress (juce::KeyPress::escapeKey), [this] { return cancelBatch(); } },
        { juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0), [this] { return pressConvert(); } },
        { juce::KeyPress (juce::KeyPress::returnKey), [this] { return pressConvert(); } },
        { juce::KeyPress ('t', juce::ModifierKeys::altModifier, 0), [this] { return openOutputMenu(); } },
    } };

    /** Starts converting the listed files into folder, and shows the conversion overlay. */
    void startBatch (const juce::File& folder);

    /** Lists files and folders given on the command line, or by a later launch,
        as a drop of them would; paths that come during a batch wait for its end.
    */
    void openPaths (const juce::StringArray& paths);

    /** How long the drag may look into dropped folders for a file to add. */
    static constexpr double dragLookMilliseconds = 5.0;

private:
    /** The start button's action: asks for the destination folder, then starts the batch. */
    void startConversion();

    /** Lists the paths and shows the table and the reading progress. */
    void addPaths (const juce::StringArray& paths);

    // Waits for the end of the batch that opened paths came during.
    void timerCallback() override;

    // The hint shows while nothing is listed or on its way, and no overlay is up.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void componentVisibilityChanged (juce::Component&) override;
    void updateDropHint();

    // The keys' actions; each does only what the mouse could do at that moment.
    static bool quit();
    bool cancelBatch();
    bool pressConvert();
    bool openOutputMenu();

    // The folder chooser while it is open, owned here so that the window's end
    // ends it (and the chooser program it runs).
    std::unique_ptr<juce::FileChooser> folderChooser;
    bool choosingFolder = false;
    juce::StringArray pathsAfterBatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
