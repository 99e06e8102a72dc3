/*
    qenConverter's utility module: the style kit (palette, fonts and embedded
    pictures) and the look and feel. Every source of the application includes it.
*/

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <BinaryData.h>
#include <QenFontData.h>

#include <mutex>
#include <optional>

namespace qen
{

    //==============================================================================
    /** The palette. buttonHighlight and progressBG share a value on purpose. */
    // clang-format off
namespace QENColours
{
    inline const juce::Colour menuBG          { 0xF0AAAAAA };
    inline const juce::Colour darkGrey        { 0xFF222222 };
    inline const juce::Colour buttonHighlight { 0xFF444444 };
    inline const juce::Colour confirm         { 0xFF0CCA23 };
    inline const juce::Colour cancel          { 0xFFDE1919 };
    inline const juce::Colour progressBG      { 0xFF444444 };
    inline const juce::Colour progressFG      { 0xFF1F95E8 };
}
    // clang-format on

    //==============================================================================
    /** A font whose typeface is made from embedded font-file data when it is first
    used: JUCE's font machinery must not run during static initialisation.
*/
    class EmbeddedFont
    {
    public:
        // The data pointer is held by reference: it is only set during static initialisation.
        EmbeddedFont (const char* const& fontData, int fontDataSize) : data (fontData), size (fontDataSize) {}

        const juce::Font& get() const
        {
            std::call_once (created, [this] { font.emplace (juce::Typeface::createSystemTypefaceFor (data, (size_t) size)); });
            return *font;
        }

        operator const juce::Font& () const { return get(); }
        juce::Font withPointHeight (float height) const { return get().withPointHeight (height); }
        juce::Typeface::Ptr getTypefacePtr() const { return get().getTypefacePtr(); }

    private:
        const char* const& data;
        int size;
        mutable std::once_flag created;
        mutable std::optional<juce::Font> font;
    };

    /** The embedded Spartan MB family, at the framework's default height of 14. */
    namespace Fonts::SpartanMB
    {
        inline const EmbeddedFont regular { qen::SpartanMBRegular_ttf, qen::SpartanMBRegular_ttfSize };
        inline const EmbeddedFont semibold { qen::SpartanMBSemiBold_ttf, qen::SpartanMBSemiBold_ttfSize };
        inline const EmbeddedFont bold { qen::SpartanMBBold_ttf, qen::SpartanMBBold_ttfSize };
        inline const EmbeddedFont extrabold { qen::SpartanMBExtraBold_ttf, qen::SpartanMBExtraBold_ttfSize };
    }

    //==============================================================================
    /** Lays out tooltip text: centred, lines no wider than 400, balanced when
        the text is one paragraph; a text of several lines keeps each that fits
        whole; a line with no space to wrap at (a long path) is broken after a
        slash.
    */
    juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);

    /** Lays out one line of text to be read whole inside a box: condensed when it is
    too wide, then at a smaller height, and cut with an ellipsis only when it
    cannot fit even so. Draw it with the arrangement's draw().
*/
    juce::GlyphArrangement layoutFittedLine (const juce::String& text, const juce::Font& font,
                                             juce::Rectangle<int> box, juce::Justification justification);

} // namespace qen

#include "QENLaF.h"
