#include "controls/ConvertOverlay.h"
#include "files/FilesModel.h"

ConvertOverlay::ConvertOverlay()
{
    percentDone.setVisible (true);
    addChildComponent (percentDone);
    percentDone.getProgress = [this]
    {
        const auto length = converter->lengthInSamples.load (std::memory_order_relaxed);

        // An empty file counts as done, so the ring never divides by zero.
        if (length <= 0)
            return 1.0f;

        return (float) converter->position.load (std::memory_order_relaxed) / (float) length;
    };

    cancelButton.setVisible (true);
    addChildComponent (cancelButton);
    cancelButton.onClick = [this] { converter->cancelBatch(); };
}

void ConvertOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xE6000000));

    const auto h = getHeight();
    const auto middle = getLocalBounds().reduced (50, h / 2 - 50).toFloat();

    g.setColour (qen::QENColours::darkGrey);
    g.fillRoundedRectangle (middle.withBottom ((float) cancelButton.getBottom() + 15.0f), 3.0f);

    const auto count = converter->filesModel != nullptr ? converter->filesModel->size() : 0;
    g.setColour (juce::Colours::white);
    g.drawText ("Converting " + juce::String (converter->fileIndex + 1) + " / " + juce::String (count),
                middle.reduced (10.0f), juce::Justification::centredTop, true);
}

void ConvertOverlay::resized()
{
    const auto h = getHeight();
    percentDone.setBounds (getLocalBounds().reduced (50, h / 2 - 30).withTrimmedBottom (5));
    cancelButton.setBounds (getWidth() / 2 - 50, percentDone.getBottom(), 100, 35);
}

void ConvertOverlay::timerCallback()
{
    percentDone.setVisible (true);
    percentDone.startTimer (40);
    repaint();

    if (! converter->converting)
    {
        stopTimer();
        setVisible (false);
    }
}
