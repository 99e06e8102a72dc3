#pragma once

#include "controls/AddFiles.h"
#include "controls/ConvertOverlay.h"
#include "controls/GoButton.h"
#include "controls/PercentDone.h"
#include "controls/OutputSelector.h"
#include "controls/FileTable.h"

/** The window's content: the header, the control bar, the file table and the
    overlays. It takes dropped files and starts a batch when "Convert" is clicked,
    and plays silence on the default audio output.
*/
class MainComponent : public juce::AudioAppComponent,
                      public juce::FileDragAndDropTarget,
                      private juce::Timer
{
public:
    MainComponent();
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
    GoButton goButton { filesModel, converter };
    PercentDone percentDone;
    ConvertOverlay convertOverlay { converter };
    qen::QENLaF appLookAndFeel;
    juce::SharedResourcePointer<juce::TooltipWindow> tooltipWindow;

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

    bool choosingFolder = false;
    juce::StringArray pathsAfterBatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
