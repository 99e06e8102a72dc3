#pragma once

#include <cstdint>

/** A request for one decode, which the engine sends to the helper serving
    decodes (qen-decoder serve) on the socket the server was started with
    (SOCK_SEQPACKET): one message holding the length counted before, with the
    four descriptors it needs, in this order:

    | descriptor | what it is                                                         |
    |------------|--------------------------------------------------------------------|
    | source     | the file to decode, open for reading; the child's standard input   |
    | channel    | the socket of counts and the notice (SoundRing.h, Notice.h); the   |
    |            | child's standard output                                            |
    | end        | the request's own socket: when the child ends, the server sends    |
    |            | its wait status there (an int, as waitpid gives it; ExitStatus's   |
    |            | noChild when no child could be made) and closes it; the engine     |
    |            | closing it first has the child killed                              |
    | ring       | the shared memory the header and the sound go through              |
    |            | (SoundRing.h), at SoundRing::childDescriptor in the child          |

    The payload is countedFrames (int64_t, in the machine's order): the length
    an earlier decode of the same file found, which the child need not count
    again, -1 for none, or lengthAtEnd: where the container records no exact
    length, the child does not count the frames before it decodes them, but
    sends a header of -1 frames and decodes to the end, and its ended notice
    gives the count (StreamHeader.h). A message of any other size, or with other than four
    descriptors, is dropped with what it carried.
*/
struct Request
{
    enum Descriptor
    {
        source,
        channel,
        end,
        ring,
        descriptorCount
    };

    static constexpr int64_t lengthAtEnd = -2;

    int64_t countedFrames = -1;
    int descriptors[descriptorCount] = { -1, -1, -1, -1 };

    /** Sends the request on socket, retrying when interrupted; false with errno
        set when it could not be sent whole. The descriptors stay the caller's.
    */
    bool send (int socket) const;

    /** What receive found on the socket. */
    enum class Received
    {
        request, // a whole request, whose descriptors are now the receiver's
        dropped, // a message that was no request, its descriptors closed
        ended    // the socket ended or failed: no more requests come
    };

    /** Waits for the next message on socket and takes it into request. */
    static Received receive (int socket, Request& request);
};
