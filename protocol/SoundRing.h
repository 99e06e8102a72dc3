#pragma once

#include <cstddef>
#include <cstdint>

/** How a served decode hands its output to the engine without copying it
    through a pipe: a ring of shared memory, and a socket of positions.

    The engine makes the ring (a memfd of ringBytes, sealed at that size, so
    that the helper can neither shrink it under the engine's reads nor grow it)
    and maps it to read only, and hands it to the helper with its request
    (Request.h); the helper maps it twice in a row, so that every
    piece it writes is contiguous. What goes through it is what decode mode
    writes on its standard output: the header, then the frames.

    On the socket (SOCK_SEQPACKET), each message is one uint64_t in the
    machine's order, a count of bytes from the start:
    - the helper sends how many it has written, once they are in the ring;
    - the engine sends how many it has read, which the helper may write over.
    - the helper says, once, that its sound ended whole or why it stopped, in a
      message of another size (Notice.h).
    The helper's end of the socket closing ends the output; the engine still
    reads what was sent before, though a count of its own left unread there
    resets the socket first. The engine checks every count it is sent against
    what the ring can hold.
*/
struct SoundRing
{
    static constexpr size_t ringBytes = size_t (1) << 20;

    /** The helper says what it has written at least this often. */
    static constexpr size_t announceBytes = size_t (1) << 18;

    /** The ring's descriptor in the decoding child. */
    static constexpr int childDescriptor = 3;
};
