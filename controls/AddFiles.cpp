/*
 * Paints the drag-over veil: a translucent black wash, then a white icon and caption chosen by
 * supported, with the icon kept above the caption.
 */
#include "controls/AddFiles.h"

AddFiles::AddFiles()
    : addIcon (juce::Drawable::createFromImageData (BinaryData::add_svg, BinaryData::add_svgSize)),
      notSupportedIcon (juce::Drawable::createFromImageData (BinaryData::not_supported_svg, BinaryData::not_supported_svgSize))
{
    // The icon artwork is black; recolouring it white makes it show on the dark veil.
    addIcon->replaceColour (juce::Colours::black, juce::Colours::white);
    notSupportedIcon->replaceColour (juce::Colours::black, juce::Colours::white);
}

void AddFiles::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    g.setOpacity (0.6f);
    g.fillAll();

    const auto height = getHeight();
    // The caption starts two thirds of the way down: a 300-pixel-tall veil puts it at 200 and the
    // icon's bottom limit at 194.
    const auto textTop = juce::jmin (height, (int) ((double) height / 1.5));

    // In a short window the icon's area reaches into the text's: the icon then
    // stands above the text, smaller when it must.
    constexpr auto gapAboveText = 6.0f;
    const auto placement = juce::RectanglePlacement (juce::RectanglePlacement::centred
                                                     | juce::RectanglePlacement::onlyReduceInSize);
    auto& icon = supported ? addIcon : notSupportedIcon;
    auto iconArea = getLocalBounds().reduced (123).toFloat();
    const auto iconBottom = (float) textTop - gapAboveText;

    // The icon is placed centred at no more than its natural size; if that would cross the limit,
    // the area is cut to end there, never above its own top, and the icon shrinks to fit.
    if (placement.appliedTo (icon->getDrawableBounds(), iconArea).getBottom() > iconBottom)
        iconArea.setBottom (juce::jmax (iconArea.getY(), iconBottom));

    icon->drawWithin (g, iconArea, placement, 1.0f);

    g.setFont (qen::Fonts::SpartanMB::semibold.withPointHeight (18.0f));
    g.setColour (juce::Colours::white);
    g.drawText (supported ? "Add files" : "Not supported", getLocalBounds().withTrimmedTop (textTop),
                juce::Justification::centredTop, true);
}
