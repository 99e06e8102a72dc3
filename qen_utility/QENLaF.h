/*
 * Declares the application's look and feel: a LookAndFeel_V4 subclass that overrides the tick
 * shape, the drawing of buttons, tick boxes, text editor outlines, bubbles, combo boxes and
 * tooltips, and the font and placement of a slider's popup value.
 */
#pragma once

namespace qen
{

    /** The application's look and feel: the framework's widgets in the palette and
    the embedded regular face as the default typeface.
*/
    class QENLaF : public juce::LookAndFeel_V4
    {
    public:
        QENLaF();

        juce::Path getTickShape (float height) override;

        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool isHighlighted, bool isDown) override;
        void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                          bool ticked, bool isEnabled, bool isHighlighted, bool isDown) override;

        void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

        void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                         const juce::Rectangle<float>& body) override;

        void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                           int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

        juce::Font getSliderPopupFont (juce::Slider&) override;
        int getSliderPopupPlacement (juce::Slider&) override;

        // JUCE's tooltip window takes its size from getTooltipBounds and then paints at that width
        // and height with drawTooltip, so both must measure the text the same way.
        juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                               juce::Rectangle<int> parentArea) override;
        void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QENLaF)
    };

} // namespace qen
