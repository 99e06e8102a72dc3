#pragma once

#include "qen_utility/include_qen_utility.h"

/** What the file table's place shows while nothing is listed, since a drop is
    the only way in: the drop icon, dimmed, "Drop audio files or folders here"
    and, smaller, the types read. The types line holds as many names as fit,
    then "and more", with the whole list in its tooltip.
*/
class DropHint : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    DropHint();

    /** The names of the types read ("WAV", "AIFF", ...), in the order shown. */
    void setTypeNames (const juce::StringArray& names);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The names as a sentence ("WAV, AIFF and FLAC") when it is no wider than
        width in font; else the most names that fit followed by "and more".
    */
    static juce::String getTypesLine (const juce::StringArray& names, const juce::Font& font, float width);

    static inline const juce::String message { "Drop audio files or folders here" };

    std::unique_ptr<juce::Drawable> icon;
    juce::String typesLine;

private:
    /** Where the icon and the two lines go, centred together in the bounds. */
    struct Layout
    {
        juce::Rectangle<float> icon;
        juce::Rectangle<int> message, types;
    };

    Layout getLayout() const;

    juce::StringArray typeNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DropHint)
};
