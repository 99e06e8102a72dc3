#pragma once

#include <cstddef>
#include <cstdint>

/** The tags the decoding helper passes to the engine ahead of the sound: what
    FFmpeg read of the container's metadata and of the decoded stream's, under
    FFmpeg's own keys, and an attached picture. The engine maps the keys to its
    own fields; the helper only bounds what it sends.

    It follows the header's names when the sample format carries `flag`: its
    length in 4 bytes (at most maxBlockBytes), then entries to that length,
    every number little-endian:

    | bytes | text entry                                             |
    |-------|--------------------------------------------------------|
    | 1     | kind: 1 = text                                         |
    | 1 + n | the key, its length n in one byte                      |
    | 4 + m | the value as UTF-8, its length m at most maxTextBytes   |

    | bytes | picture entry                                          |
    |-------|--------------------------------------------------------|
    | 1     | kind: 2 = picture                                      |
    | 1     | its role as ID3 numbers it: 3 the front cover, 0 other |
    | 1 + n | its MIME type, its length n in one byte                |
    | 4 + m | its bytes, m at most maxPictureBytes                   |

    The helper drops a value or a picture over its bound whole, never cut, and
    whatever would take the block past its bound; the engine refuses a block
    that breaks any of these.
*/
struct TagBlock
{
    /** The sample format's bit that says a block follows the names. */
    static constexpr uint32_t flag = 0x10000;

    enum Kind : uint8_t
    {
        text = 1,
        picture = 2
    };

    static constexpr uint8_t frontCover = 3;
    static constexpr uint8_t otherPicture = 0;

    // The bounds of the engine's tag set (tags/TagSet.h), which it checks are the same.
    static constexpr size_t maxTextBytes = 64 * 1024;
    static constexpr size_t maxPictureBytes = (size_t (1) << 24) - 1;
    static constexpr size_t maxBlockBytes = 20 * 1024 * 1024;

    static constexpr size_t maxKeyBytes = 255;
};
