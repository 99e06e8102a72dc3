#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The text encodings tags are written in, decoded to strings without trusting
    the bytes: a string that is not what its encoding says is refused, never
    read past or half taken.
*/
namespace TagText
{
    enum class Encoding
    {
        latin1,
        utf16, // its byte order mark, else little-endian as most writers without one wrote it
        utf16BigEndian,
        utf8
    };

    /** The bytes' text, up to a terminating nul if any; nothing when they are not
        text of that encoding (invalid UTF-8, an odd count of UTF-16 bytes).
    */
    std::optional<juce::String> decode (Encoding encoding, const juce::uint8* bytes, size_t size);

    /** Text of an encoding nothing declares (a RIFF INFO or AIFF text chunk, an
        ID3v1 tag): UTF-8 when it is valid UTF-8, else ISO-8859-1.
    */
    juce::String decodeUndeclared (const juce::uint8* bytes, size_t size);

    /** The bytes a nul ending a string takes in the encoding: one or two. */
    size_t terminatorBytes (Encoding encoding);

    /** Where the first nul of the encoding is within size bytes, if there is one
        (UTF-16's on a code unit's boundary).
    */
    std::optional<size_t> findTerminator (Encoding encoding, const juce::uint8* bytes, size_t size);
}
