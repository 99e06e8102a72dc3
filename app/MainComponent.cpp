/*
 * Builds the window's content and routes files into the list: drops and opened paths pass
 * FolderWalk::mayAddFiles, then go into filesModel, and the Convert button leads through an
 * asynchronous folder chooser to converter.startBatch. While converting, drops are ignored but
 * opened paths queue in pathsAfterBatch and the timer polls until the batch ends. The drop hint's
 * visibility is recomputed whenever the model broadcasts a change or either overlay is shown or
 * hidden, which is why those listeners are added here and removed in the destructor.
 */
#include "app/MainComponent.h"

MainComponent::MainComponent (const juce::File& decodingHelper)
    : registry (decodingHelper)
{
    juce::LookAndFeel::setDefaultLookAndFeel (&appLookAndFeel);
    tooltipWindow->setOpaque (false);

    juce::MemoryInputStream logoData (BinaryData::logo_png, (size_t) BinaryData::logo_pngSize, false);
    logo = juce::ImageFileFormat::loadFrom (logoData);

    filesModel.onSourcesRemoved = [this] (const juce::Array<juce::File>& sources) { converter.sourcesRemoved (sources); };

    // addChildComponent keeps a child's own visibility, so the output selector and button show at
    // once while the other children start hidden until code shows them.
    outputSelector.setVisible (true);
    addChildComponent (outputSelector);
    goButton.setVisible (true);
    addChildComponent (goButton);
    addChildComponent (percentDone);
    addChildComponent (fileTable);
    addChildComponent (dropHint);
    dropHint.setTypeNames (registry.getTypeNames());

    goButton.onClick = [this] { startConversion(); };
    percentDone.getProgress = [this] { return filesModel.getReadingProgress(); };

    addChildComponent (addFilesOverlay);
    addChildComponent (convertOverlay);

    // These listeners make updateDropHint run on each model change and on each overlay's show or
    // hide.
    filesModel.addChangeListener (this);
    addFilesOverlay.addComponentListener (this);
    convertOverlay.addComponentListener (this);
    updateDropHint();

    // With nothing else focused the window's own keys are reached through this.
    setWantsKeyboardFocus (true);
    fileTable.table.addKeyListener (&keys);

    setSize (400, 600);
    // No inputs and two outputs; getNextAudioBlock fills them with silence.
    setAudioChannels (0, 2);
}

MainComponent::~MainComponent()
{
    fileTable.table.removeKeyListener (&keys);
    convertOverlay.removeComponentListener (this);
    addFilesOverlay.removeComponentListener (this);

    // The list outlives the window: no change message may reach it afterwards.
    filesModel.removeChangeListener (this);
    // AudioAppComponent needs shutdownAudio before its destruction, so the audio callback stops
    // before the members go.
    shutdownAudio();
}

//==============================================================================
void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (qen::QENColours::darkGrey);

    const auto w = getWidth();

    if (logo.isValid())
    {
        // The logo keeps its aspect at width w - 20; e.g. an 800 by 400 image in a 400 wide window
        // is drawn 380 by 190, starting 35 above the top.
        const auto logoHeight = (int) ((float) logo.getHeight() / (float) logo.getWidth() * (float) (w - 20));
        g.drawImage (logo, 10, -35, w - 20, logoHeight, 0, 0, logo.getWidth(), logo.getHeight());
    }

    g.setColour (juce::Colours::black);
    g.setOpacity (0.42f);
    // Darkens everything below the 108 high header; the line at 107 marks its edge.
    g.fillRect (0, 108, w, getHeight() - 108);

    g.setColour (juce::Colours::white);
    g.setFont (qen::Fonts::SpartanMB::semibold.withPointHeight (28.0f));
    g.drawText ("converter", 180, 64, 200, 30, juce::Justification::topLeft, true);
    g.drawHorizontalLine (107, 0.0f, (float) w);
}

void MainComponent::resized()
{
    addFilesOverlay.setBounds (getLocalBounds());
    convertOverlay.setBounds (getLocalBounds());

    auto area = getLocalBounds();
    area.removeFromTop (110);

    // The 30 high bar below the header: e.g. at 400 wide the progress gets 24 by 24 after reduced
    // (3), the button 86 by 26, and the selector the middle 280.
    auto bar = area.removeFromTop (30);
    percentDone.setBounds (bar.removeFromLeft (30).reduced (3));
    goButton.setBounds (bar.removeFromRight (90).reduced (2));
    outputSelector.setBounds (bar);

    area.removeFromTop (3);
    fileTable.setBounds (area);
    // The hint lies over the table but below its header row.
    dropHint.setBounds (area.withTrimmedTop (fileTable.table.getHeaderHeight()));
}

//==============================================================================
void MainComponent::prepareToPlay (int, double) {}
void MainComponent::releaseResources() {}

void MainComponent::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    info.clearActiveBufferRegion();
}

//==============================================================================
bool MainComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Returning true lets the overlay show on any drag; whether the drop adds anything is decided
    // here, within a 5 ms look into folders.
    addFilesOverlay.supported = FolderWalk::mayAddFiles (registry, files, dragLookMilliseconds);
    return true;
}

void MainComponent::fileDragEnter (const juce::StringArray&, int, int)
{
    if (! converter.isConverting())
        addFilesOverlay.setVisible (true);
}

void MainComponent::fileDragExit (const juce::StringArray&)
{
    addFilesOverlay.setVisible (false);
}

void MainComponent::filesDropped (const juce::StringArray& files, int, int)
{
    addFilesOverlay.setVisible (false);

    // A drop during a batch is discarded, unlike openPaths, which queues.
    if (addFilesOverlay.supported && ! converter.isConverting())
        addPaths (files);
}

void MainComponent::openPaths (const juce::StringArray& paths)
{
    if (converter.isConverting())
    {
        // Paths arriving during a batch accumulate, and the 40 ms timer retries once the converter
        // is idle.
        pathsAfterBatch.addArray (paths);
        startTimer (40);
        return;
    }

    if (FolderWalk::mayAddFiles (registry, paths, dragLookMilliseconds))
        addPaths (paths);
}

void MainComponent::addPaths (const juce::StringArray& paths)
{
    fileTable.setVisible (true);
    filesModel.addFiles (paths);
    percentDone.setVisible (true);
    percentDone.startTimer (40);
}

void MainComponent::timerCallback()
{
    if (converter.isConverting())
        return;

    stopTimer();
    // exchange empties the queue before openPaths, so those paths are not added twice; stopTimer
    // goes first since openPaths restarts it only during a batch.
    openPaths (std::exchange (pathsAfterBatch, {}));
}

void MainComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateDropHint();
}

void MainComponent::componentVisibilityChanged (juce::Component&)
{
    updateDropHint();
}

void MainComponent::updateDropHint()
{
    dropHint.setVisible (filesModel.isEmpty() && filesModel.isWalkFinished()
                         && ! addFilesOverlay.isVisible() && ! convertOverlay.isVisible());
}

//==============================================================================
bool MainComponent::quit()
{
    // Always true: the key is consumed even with no application instance.
    if (auto* application = juce::JUCEApplication::getInstance())
        application->systemRequestedQuit();

    return true;
}

bool MainComponent::cancelBatch()
{
    if (! converter.isConverting())
        return false;

    // Runs the Cancel button's own handler, so the key and the mouse cancel alike.
    convertOverlay.cancelButton.onClick();
    return true;
}

bool MainComponent::pressConvert()
{
    // false leaves the key unused, e.g. while the folder chooser is open.
    if (! goButton.isReady() || choosingFolder)
        return false;

    goButton.onClick();
    return true;
}

bool MainComponent::openOutputMenu()
{
    if (converter.isConverting())
        return false;

    outputSelector.showMenu (true);
    return true;
}

//==============================================================================
void MainComponent::startConversion()
{
    // The message loop runs on while the chooser is open: a second click on
    // "Convert" must not open a second chooser and start a second batch.
    if (choosingFolder)
        return;

    choosingFolder = true;
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    // Owned in folderChooser until the next click replaces it or the component ends.
    folderChooser = std::make_unique<juce::FileChooser> ("Save files to", juce::File(), juce::String(), true, false, nullptr);
    folderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                [this, workingFolder] (const juce::FileChooser& chooser) {
                                    // The native chooser moves the working folder to the home folder.
                                    workingFolder.setAsCurrentWorkingDirectory();
                                    choosingFolder = false;

                                    // A folder chosen just as the program was asked to quit starts nothing.
                                    const auto folder = chooser.getResult();
                                    const auto quitting = juce::MessageManager::getInstance()->hasStopMessageBeenSent();

                                    // A cancelled chooser yields the empty File, which starts
                                    // nothing.
                                    if (folder != juce::File() && ! quitting)
                                        startBatch (folder);
                                });
}

void MainComponent::startBatch (const juce::File& folder)
{
    // The overlay's 40 ms timer starts with the batch.
    converter.startBatch (filesModel, folder, outputSelector.selectedChoice);

    convertOverlay.setVisible (true);
    convertOverlay.startTimer (40);
}
