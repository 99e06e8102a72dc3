#include "controls/AddFiles.h"

AddFiles::AddFiles()
    : addIcon (juce::Drawable::createFromImageData (BinaryData::add_svg, BinaryData::add_svgSize)),
      notSupportedIcon (juce::Drawable::createFromImageData (BinaryData::not_supported_svg, BinaryData::not_supported_svgSize))
{
    addIcon->replaceColour (juce::Colours::black, juce::Colours::white);
    notSupportedIcon->replaceColour (juce::Colours::black, juce::Colours::white);
}

void AddFiles::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    g.setOpacity (0.6f);
    g.fillAll();

    auto& icon = supported ? addIcon : notSupportedIcon;
    icon->drawWithin (g, getLocalBounds().reduced (123).toFloat(),
                      juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);

    g.setFont (qen::Fonts::SpartanMB::semibold.withPointHeight (18.0f));
    g.setColour (juce::Colours::white);

    const auto height = getHeight();
    const auto textTop = juce::jmin (height, (int) ((double) height / 1.5));
    g.drawText (supported ? "Add files" : "Not supported", getLocalBounds().withTrimmedTop (textTop),
                juce::Justification::centredTop, true);
}
