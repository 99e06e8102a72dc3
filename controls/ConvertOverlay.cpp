/*
 * Covers the window while a batch runs with a near-opaque veil, a panel reading which file of how
 * many is in hand, a progress ring and a cancel button, all read from the converter. Once its
 * timer runs, each tick redraws and hides the overlay when conversion stops.
 */
#include "controls/ConvertOverlay.h"

ConvertOverlay::ConvertOverlay (Converter& engine) : converter (engine)
{
    percentDone.setVisible (true);
    addChildComponent (percentDone);
    percentDone.getProgress = [this] { return converter.getFileProgress(); };

    cancelButton.setVisible (true);
    addChildComponent (cancelButton);
    cancelButton.onClick = [this] { converter.cancelBatch(); };
}

void ConvertOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xE6000000));

    const auto h = getHeight();
    const auto middle = getLocalBounds().reduced (50, h / 2 - 50).toFloat();

    g.setColour (qen::QENColours::darkGrey);
    g.fillRoundedRectangle (middle.withBottom ((float) cancelButton.getBottom() + 15.0f), 3.0f);

    g.setColour (juce::Colours::white);
    // The output just written is read back before it takes its name.
    const auto* doing = converter.isCheckingOutput() ? "Checking " : "Converting ";
    // The index counts from zero: index 0 of 3 files reads "Converting 1 / 3".
    g.drawText (doing + juce::String (converter.getFileIndex() + 1) + " / " + juce::String (converter.getNumFiles()),
                middle.reduced (10.0f), juce::Justification::centredTop, true);
}

void ConvertOverlay::resized()
{
    const auto h = getHeight();
    // The ring takes a 60-pixel band around the middle less 5 at its bottom; at height 400 it
    // spans 170 to 225, and the panel painted from 150 reaches 15 below the cancel button.
    percentDone.setBounds (getLocalBounds().reduced (50, h / 2 - 30).withTrimmedBottom (5));
    cancelButton.setBounds (getWidth() / 2 - 50, percentDone.getBottom(), 100, 35);
}

void ConvertOverlay::timerCallback()
{
    percentDone.setVisible (true);
    percentDone.startTimer (40);
    repaint();

    // Checked after the repaint, so the last tick still draws before the overlay hides.
    if (! converter.isConverting())
    {
        stopTimer();
        setVisible (false);
    }
}
