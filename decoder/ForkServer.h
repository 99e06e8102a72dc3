#pragma once

#include "protocol/Request.h"

#include <cstdint>
#include <functional>
#include <map>

/** The helper as a server of decodes, so that FFmpeg's libraries are loaded
    and linked once rather than for every file (tens of milliseconds each).

    The engine sends requests (Request.h) on the socket it spawned the server
    with. The server forks a child per request, which limits itself and
    decodes as the plain helper does; the server itself never reads a source.
    When the child ends, the server writes its wait status on the request's
    end socket and closes it; when the engine closes that socket first, the
    child is killed.

    The server ends, killing its children, when the engine's end of its
    socket closes; a child ends with the server.
*/
class ForkServer
{
public:
    /** decodeOne runs in each child, with the source on standard input, the
        socket of positions on standard output and the ring at
        SoundRing::childDescriptor, and returns its exit status.
    */
    ForkServer (int socketToServe, std::function<int (int64_t countedFrames)> decodeOne);

    /** Serves until the engine goes away; the process's exit status. */
    int run();

private:
    bool takeRequest();
    void startChild (const Request& request);
    void reapChildren();
    void killAbandonedChildren (const struct pollfd* waits, size_t count);
    void endChildren();

    const int socket;
    const std::function<int (int64_t)> decodeOne;
    int childEnded = -1;

    struct Child
    {
        int reply;
        bool killed;
    };

    // Each running child's request socket, by its process.
    std::map<int, Child> children;
};
