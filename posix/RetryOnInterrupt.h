#pragma once

#include <cerrno>

namespace Posix
{
    /** Makes a system call again for as long as a signal interrupts it: call
        returns what the system call returns, -1 with errno set on failure. The
        result is the first that is not an interruption, errno still telling
        why it failed.
    */
    template <typename Call>
    auto retryOnInterrupt (Call&& call)
    {
        for (;;)
        {
            const auto result = call();

            if (! (result < 0 && errno == EINTR))
                return result;
        }
    }
}
