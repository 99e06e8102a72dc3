#pragma once

#include <cstdint>

/** What a served decode says on its socket besides counts (SoundRing.h): a
    message of exactly this size, where a count is 8 bytes; at most one a decode.

    - ended: the whole sound is in the ring, frames of it; sent after the last
      count. The engine then takes the decode as a success however the child's
      exit and its own closing interleave afterwards. A header whose frames
      are -1 (reserved, StreamHeader.h) is to take its length from here.
    - stopped: the decode stopped with status (ExitStatus.h), and reason says
      why as the clause that ends the engine's message ("Could not read past
      1:42: " reason), lower case, NUL-terminated: the engine shows it as the
      helper wrote it. A child its confinement stops names there, by name, the
      system call it was refused.
*/
struct Notice
{
    enum Kind : uint32_t
    {
        none = 0,
        ended = 1,
        stopped = 2
    };

    uint32_t kind = none;
    int32_t status = 0;
    int64_t frames = 0;
    char reason[112] = {};
};

static_assert (sizeof (Notice) == 128, "a notice is 128 bytes on the wire");
