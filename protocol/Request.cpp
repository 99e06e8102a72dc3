/*
 * Moves a Request as one SOCK_SEQPACKET message: an 8-byte countedFrames payload with the four
 * descriptors as SCM_RIGHTS control data. Message points its single iovec at the request's own
 * countedFrames, so receive fills the request in place. Its control buffer is sized for exactly
 * the four descriptors.
 */
#include "protocol/Request.h"
#include "posix/RetryOnInterrupt.h"

#include <algorithm>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
    constexpr size_t descriptorBytes = Request::descriptorCount * sizeof (int);

    /** A message of the request's size around the payload, with room for its descriptors. */
    struct Message
    {
        // The cast only satisfies iovec's non-const pointer; send only reads through it.
        explicit Message (const int64_t& countedFrames)
            : content { const_cast<int64_t*> (&countedFrames), sizeof (countedFrames) }
        {
            header.msg_iov = &content;
            header.msg_iovlen = 1;
            header.msg_control = control;
            header.msg_controllen = sizeof (control);
        }

        // header points into this object's own members, so a copy would still point into the
        // original.
        Message (const Message&) = delete;

        iovec content;
        // CMSG_SPACE counts the control header and its padding. The alignment lets CMSG_FIRSTHDR
        // treat the buffer as a cmsghdr.
        alignas (cmsghdr) char control[CMSG_SPACE (descriptorBytes)] = {};
        msghdr header {};
    };
}

bool Request::send (int socket) const
{
    Message message (countedFrames);
    auto* descriptorsHeader = CMSG_FIRSTHDR (&message.header);
    descriptorsHeader->cmsg_level = SOL_SOCKET;
    descriptorsHeader->cmsg_type = SCM_RIGHTS;
    descriptorsHeader->cmsg_len = CMSG_LEN (descriptorBytes);
    std::memcpy (CMSG_DATA (descriptorsHeader), descriptors, descriptorBytes);

    // MSG_NOSIGNAL turns a closed peer into an EPIPE failure instead of a SIGPIPE.
    const auto sent = Posix::retryOnInterrupt ([&] { return ::sendmsg (socket, &message.header, MSG_NOSIGNAL); });
    // A sequenced packet goes whole or not at all, so a count of 8 means the request went out.
    return sent == (ssize_t) sizeof (countedFrames);
}

Request::Received Request::receive (int socket, Request& request)
{
    Message message (request.countedFrames);
    // Received descriptors come marked close-on-exec, so no program this process starts inherits
    // them.
    const auto received = Posix::retryOnInterrupt ([&] { return ::recvmsg (socket, &message.header, MSG_CMSG_CLOEXEC); });

    // Zero is the peer's orderly close and -1 a failure; both end the stream of requests.
    if (received <= 0)
        return Received::ended;

    const auto* descriptorsHeader = CMSG_FIRSTHDR (&message.header);
    // The count comes from the control length: four ints give CMSG_LEN(16) minus CMSG_LEN(0), so
    // 16 bytes, so 4.
    const auto count = descriptorsHeader != nullptr && descriptorsHeader->cmsg_level == SOL_SOCKET && descriptorsHeader->cmsg_type == SCM_RIGHTS
                         ? (descriptorsHeader->cmsg_len - CMSG_LEN (0)) / sizeof (int)
                         : 0;
    // Clamped so a larger count cannot overrun the request's array.
    const auto taken = std::min (count, (size_t) descriptorCount);

    if (taken > 0)
        std::memcpy (request.descriptors, CMSG_DATA (descriptorsHeader), taken * sizeof (int));

    // A wrong descriptor count, a wrong payload size or a truncated message drops the request.
    // Whatever descriptors did arrive are closed, so none leak.
    if (count != descriptorCount || received != (ssize_t) sizeof (request.countedFrames)
        || (message.header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0)
    {
        std::for_each (request.descriptors, request.descriptors + taken, ::close);
        return Received::dropped;
    }

    return Received::request;
}
