/*
 * Lays out and paints the empty-list hint: a dimmed icon over a message line and a line of
 * readable types. setTypeNames and resized recompute the types line for the current width, with
 * the full list as tooltip only when the line was shortened; paint places all three through
 * getLayout.
 */
#include "controls/DropHint.h"

namespace
{
    // Made when first painted: fonts must not be made during static initialisation.
    juce::Font getMessageFont() { return qen::Fonts::SpartanMB::semibold.withPointHeight (16.0f); }
    juce::Font getTypesFont() { return qen::Fonts::SpartanMB::regular.withPointHeight (13.0f); }

    constexpr int sideMargin = 20;
    constexpr int messageHeight = 24;
    constexpr int typesHeight = 20;
    constexpr int iconGap = 8;
    constexpr float largestIcon = 64.0f;

    // No names give an empty string and one gives that name; three give "WAV, AIFF and FLAC", all
    // but the last joined by commas.
    juce::String asSentence (const juce::StringArray& names)
    {
        if (names.size() < 2)
            return names.joinIntoString ({});

        return names.joinIntoString (", ", 0, names.size() - 1) + " and " + names[names.size() - 1];
    }
}

DropHint::DropHint()
    : icon (juce::Drawable::createFromImageData (BinaryData::add_svg, BinaryData::add_svgSize))
{
    icon->replaceColour (juce::Colours::black, juce::Colours::white);
}

void DropHint::setTypeNames (const juce::StringArray& names)
{
    typeNames = names;
    resized();
}

juce::String DropHint::getTypesLine (const juce::StringArray& names, const juce::Font& font, float width)
{
    const auto whole = asSentence (names);

    if (font.getStringWidthFloat (whole) <= width)
        return whole;

    // At least one name leads, however narrow: the line is then condensed to fit.
    for (auto shown = names.size() - 1; shown > 1; --shown)
    {
        // Names are dropped from the end down to two before "and more": with WAV, AIFF, FLAC, OGG
        // it tries "WAV, AIFF, FLAC and more", then "WAV, AIFF and more".
        const auto line = names.joinIntoString (", ", 0, shown) + " and more";

        if (font.getStringWidthFloat (line) <= width)
            return line;
    }

    // Reached whatever the width, so the first name with "and more" is the narrowest result.
    return names[0] + " and more";
}

void DropHint::resized()
{
    typesLine = getTypesLine (typeNames, getTypesFont(), (float) getLayout().types.getWidth());
    // The tooltip is empty when the whole sentence fits, since the line then already says
    // everything.
    setTooltip (typesLine == asSentence (typeNames) ? juce::String() : asSentence (typeNames));
    repaint();
}

DropHint::Layout DropHint::getLayout() const
{
    // The lines keep their heights; the icon gives up its height first in a short place.
    constexpr auto textsHeight = messageHeight + typesHeight;
    // The texts take 44 pixels; the icon gets what remains after 16 more, up to 64. At height 200
    // the icon is 64 tall from 42, the message at 114 and the types at 138; at height 50 the icon
    // vanishes and the lines start at 3.
    const auto iconHeight = juce::jlimit (0.0f, largestIcon, (float) (getHeight() - textsHeight - 2 * iconGap));
    const auto gap = iconHeight > 0.0f ? (float) iconGap : 0.0f;
    const auto top = juce::jmax (0.0f, ((float) getHeight() - iconHeight - gap - (float) textsHeight) / 2.0f);

    Layout layout;
    layout.icon = juce::Rectangle<float> ((float) getWidth(), iconHeight).withPosition (0.0f, top);
    auto texts = getLocalBounds().reduced (sideMargin, 0).withTop (juce::roundToInt (top + iconHeight + gap));
    layout.message = texts.removeFromTop (messageHeight);
    layout.types = texts.removeFromTop (typesHeight);
    return layout;
}

void DropHint::paint (juce::Graphics& g)
{
    const auto layout = getLayout();

    // The icon rectangle spans the full width; drawWithin centres and scales the artwork into it
    // at 30% opacity.
    if (! layout.icon.isEmpty())
        icon->drawWithin (g, layout.icon, juce::RectanglePlacement::centred, 0.3f);

    g.setColour (juce::Colours::white.withAlpha (0.85f));
    qen::layoutFittedLine (message, getMessageFont(), layout.message, juce::Justification::centred).draw (g);

    g.setColour (juce::Colours::white.withAlpha (0.6f));
    qen::layoutFittedLine (typesLine, getTypesFont(), layout.types, juce::Justification::centred).draw (g);
}
