#include "ForbiddenCallReport.h"
#include "protocol/ExitStatus.h"
#include "protocol/Notice.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <seccomp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
    // Above every call this machine's architecture numbers (about 460).
    constexpr int knownCalls = 1024;
    constexpr size_t nameBytes = 32;

    char callNames[knownCalls][nameBytes];
    int noticeChannel = -1;

    /** Appends text to what end points into, within limit; returns the new end. */
    char* append (char* end, const char* limit, const char* text)
    {
        while (*text != 0 && end < limit)
            *end++ = *text++;

        return end;
    }

    char* appendNumber (char* end, const char* limit, long number)
    {
        char digits[24];
        auto* first = digits + sizeof (digits) - 1;
        *first = 0;
        auto magnitude = number < 0 ? -(unsigned long) number : (unsigned long) number;

        do
            *--first = (char) ('0' + magnitude % 10);
        while ((magnitude /= 10) != 0);

        if (number < 0)
            *--first = '-';

        return append (end, limit, first);
    }

    /** "the decoder tried a forbidden system call (NAME)" into reason, NUL-terminated. */
    void describe (int call, char (&reason)[sizeof (Notice::reason)])
    {
        const auto* limit = reason + sizeof (reason) - 1;
        auto* end = append (reason, limit, "the decoder tried a forbidden system call (");
        const auto isKnown = call >= 0 && call < knownCalls && callNames[call][0] != 0;
        end = isKnown ? append (end, limit, callNames[call]) : appendNumber (append (end, limit, "number "), limit, call);
        end = append (end, limit, ")");
        *end = 0;
    }

    void reportForbiddenCall (int, siginfo_t* info, void*)
    {
        Notice notice;
        notice.kind = Notice::stopped;
        notice.status = ExitStatus::forbidden;
        describe (info->si_syscall, notice.reason);

        if (noticeChannel >= 0)
        {
            // Waits, as a count does, behind the counts the engine has not read
            // yet: it reads them all before it sees the end, or closes its end,
            // which ends the wait.
            ::send (noticeChannel, &notice, sizeof (notice), MSG_NOSIGNAL);
        }
        else
        {
            char line[sizeof (notice.reason) + 16];
            auto* end = append (append (line, line + sizeof (line) - 1, "qen-decoder: "), line + sizeof (line) - 1, notice.reason);
            *end++ = '\n';
            [[maybe_unused]] const auto written = ::write (STDERR_FILENO, line, (size_t) (end - line));
        }

        ::_exit (ExitStatus::forbidden);
    }
}

bool ForbiddenCallReport::install()
{
    static const auto installed = [] {
        // libseccomp's look-up allocates: done here, for every number, once.
        for (int call = 0; call < knownCalls; ++call)
        {
            if (auto* name = seccomp_syscall_resolve_num_arch (SCMP_ARCH_NATIVE, call))
            {
                std::strncpy (callNames[call], name, nameBytes - 1);
                std::free (name);
            }
        }

        struct sigaction action
        {};
        action.sa_sigaction = reportForbiddenCall;
        action.sa_flags = SA_SIGINFO;
        sigfillset (&action.sa_mask);
        return ::sigaction (SIGSYS, &action, nullptr) == 0;
    }();

    return installed;
}

void ForbiddenCallReport::sendNoticesOn (int channel)
{
    noticeChannel = channel;
}
