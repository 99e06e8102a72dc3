/*
 * Turns tag bytes into juce::String: decode and decodeUndeclared first cut the bytes at the
 * encoding's first nul, found by findTerminator, then pass them to one decoder per encoding.
 * Latin-1 and UTF-16 always give a string, built from UTF-32 code points. UTF-8 is validated
 * whole, and invalid UTF-8 or odd-length UTF-16 gives nothing.
 */
#include "tags/TagText.h"

namespace
{
    using juce::uint8;

    constexpr juce::juce_wchar replacement = 0xfffd;

    juce::String fromCodePoints (std::vector<juce::juce_wchar> points)
    {
        // The zero ends the UTF-32 buffer that the String is built from.
        points.push_back (0);
        return juce::String (juce::CharPointer_UTF32 (points.data()));
    }

    juce::String decodeLatin1 (const uint8* bytes, size_t size)
    {
        // Each byte becomes the code point of the same value.
        return fromCodePoints (std::vector<juce::juce_wchar> (bytes, bytes + size));
    }

    /** UTF-16 in the given byte order; a surrogate without its pair becomes the
        replacement character rather than a code point that is none.
    */
    juce::String decodeUtf16 (const uint8* bytes, size_t size, bool isBigEndian)
    {
        std::vector<juce::juce_wchar> points;
        const auto unitAt = [&] (size_t i) {
            return (juce::juce_wchar) (isBigEndian ? (bytes[i] << 8) | bytes[i + 1] : bytes[i] | (bytes[i + 1] << 8));
        };

        for (size_t i = 0; i + 1 < size; i += 2)
        {
            const auto unit = unitAt (i);
            const auto isHigh = unit >= 0xd800 && unit < 0xdc00;
            // next is read only when both of its bytes lie within size, and 0 is no low surrogate.
            const auto next = i + 3 < size ? unitAt (i + 2) : 0;

            if (isHigh && next >= 0xdc00 && next < 0xe000)
            {
                // Example: 0xd83d then 0xde00 give 0x10000 + (0x3d << 10) + 0x200 = 0x1f600, and i
                // also skips the low half.
                points.push_back (0x10000 + ((unit - 0xd800) << 10) + (next - 0xdc00));
                i += 2;
            }
            else
            {
                points.push_back (unit >= 0xd800 && unit < 0xe000 ? replacement : unit);
            }
        }

        return fromCodePoints (std::move (points));
    }

    std::optional<juce::String> decodeUtf8 (const uint8* bytes, size_t size)
    {
        const auto* text = reinterpret_cast<const char*> (bytes);

        if (! juce::CharPointer_UTF8::isValidString (text, (int) size))
            return std::nullopt;

        return juce::String::fromUTF8 (text, (int) size);
    }

    std::optional<juce::String> decodeUtf16WithOrder (const uint8* bytes, size_t size, bool isBigEndian)
    {
        if (size % 2 != 0)
            return std::nullopt;

        // The pair is exactly FE FF or FF FE. The mark overrides the requested byte order, with FE
        // first meaning big-endian.
        if (size >= 2 && (bytes[0] == 0xfe || bytes[0] == 0xff) && bytes[0] + bytes[1] == 0xfe + 0xff)
            return decodeUtf16 (bytes + 2, size - 2, bytes[0] == 0xfe);

        return decodeUtf16 (bytes, size, isBigEndian);
    }
}

std::optional<juce::String> TagText::decode (Encoding encoding, const uint8* bytes, size_t size)
{
    // UTF-16 nuls are sought on even offsets only, so the bytes 'a', 0, 0, 0 end at 2 and give
    // "a".
    if (const auto end = findTerminator (encoding, bytes, size))
        size = *end;

    switch (encoding)
    {
        case Encoding::latin1: return decodeLatin1 (bytes, size);
        case Encoding::utf16: return decodeUtf16WithOrder (bytes, size, false);
        case Encoding::utf16BigEndian: return decodeUtf16WithOrder (bytes, size, true);
        case Encoding::utf8: return decodeUtf8 (bytes, size);
    }

    // Reached only for a value outside the enum.
    return std::nullopt;
}

juce::String TagText::decodeUndeclared (const uint8* bytes, size_t size)
{
    if (const auto end = findTerminator (Encoding::latin1, bytes, size))
        size = *end;

    // Latin-1 takes every byte, so this fallback never fails.
    if (const auto text = decodeUtf8 (bytes, size))
        return *text;

    return decodeLatin1 (bytes, size);
}

size_t TagText::terminatorBytes (Encoding encoding)
{
    return encoding == Encoding::utf16 || encoding == Encoding::utf16BigEndian ? 2 : 1;
}

std::optional<size_t> TagText::findTerminator (Encoding encoding, const uint8* bytes, size_t size)
{
    const auto step = terminatorBytes (encoding);

    for (size_t i = 0; i + step <= size; i += step)
        if (bytes[i] == 0 && (step == 1 || bytes[i + 1] == 0))
            return i;

    return std::nullopt;
}
