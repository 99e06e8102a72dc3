#include "SyscallFilter.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/futex.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
    /** Stands for the loading process's id until it is written in: no process
        id is this large (the kernel's limit is 2^22), nor any constant a rule
        compares.
    */
    constexpr scmp_datum_t ownProcess = 0x5eccf11d;

    /** glibc's fork: clone with exactly these flags (sysdeps/unix/sysv/linux/arch-fork.h). */
    constexpr scmp_datum_t forkFlags = CLONE_CHILD_SETTID | CLONE_CHILD_CLEARTID | SIGCHLD;

    struct Rule
    {
        int call;
        std::vector<scmp_arg_cmp> conditions;
        uint32_t action = SCMP_ACT_ALLOW;
    };

    scmp_arg_cmp argumentIs (unsigned int argument, scmp_datum_t value)
    {
        return { argument, SCMP_CMP_EQ, value, 0 };
    }

    scmp_arg_cmp argumentIsNot (unsigned int argument, scmp_datum_t value)
    {
        return { argument, SCMP_CMP_NE, value, 0 };
    }

    scmp_arg_cmp argumentLacks (unsigned int argument, scmp_datum_t bits)
    {
        return { argument, SCMP_CMP_MASKED_EQ, bits, 0 };
    }

    scmp_arg_cmp argumentHas (unsigned int argument, scmp_datum_t bits)
    {
        return { argument, SCMP_CMP_MASKED_EQ, bits, bits };
    }

    /** What a decode calls once it has its source, as strace -f shows a decode
        of every file of the test corpus, in decode mode and served.
    */
    std::vector<Rule> getDecodeRules()
    {
        return {
            { SCMP_SYS (pread64), {} },                            // the source, read by position
            { SCMP_SYS (newfstatat), {} },                         // the source's size (glibc's fstat)
            { SCMP_SYS (write), {} },                              // decode mode's output; diagnostics
            { SCMP_SYS (sendto), {} },                             // served: counts and notices on the channel
            { SCMP_SYS (recvfrom), {} },                           // served: the engine's counts
            { SCMP_SYS (brk), {} },                                // memory
            { SCMP_SYS (mmap), { argumentLacks (2, PROT_EXEC) } }, // memory, and the ring; never code
            { SCMP_SYS (mremap), {} },                             // realloc of a large block
            { SCMP_SYS (munmap), {} },
            { SCMP_SYS (futex), { argumentHas (1, FUTEX_PRIVATE_FLAG) } }, // FFmpeg's one-time set-ups (pthread_once)
            { SCMP_SYS (exit_group), {} },
            { SCMP_SYS (restart_syscall), {} }, // a call resumed after the process was stopped
            // abort(), when an assertion of FFmpeg's fails: the helper then dies
            // of SIGABRT, as it would unconfined, rather than of this filter.
            { SCMP_SYS (rt_sigprocmask), {} },
            { SCMP_SYS (rt_sigaction), { argumentIsNot (0, SIGSYS) } }, // never the filter's own signal
            { SCMP_SYS (getpid), {} },
            { SCMP_SYS (gettid), {} },
            { SCMP_SYS (tgkill), { argumentIs (0, ownProcess) } },
        };
    }

    /** What the server adds for itself and for its children before they load
        their own filters (ForkServer.cpp, Confinement.cpp). Nothing that opens a
        path or makes a socket.
    */
    std::vector<Rule> getServerRules()
    {
        return {
            { SCMP_SYS (poll), {} },      // the wait for requests and ends
            { SCMP_SYS (recvmsg), {} },   // a request, with its descriptors
            { SCMP_SYS (signalfd4), {} }, // children's ends as a descriptor
            { SCMP_SYS (read), {} },      // ... read from it
            { SCMP_SYS (wait4), {} },     // a child's exit status
            { SCMP_SYS (close), {} },
            { SCMP_SYS (clone), { argumentIs (0, forkFlags) } }, // fork, and no thread
            { SCMP_SYS (clone3), {}, SCMP_ACT_ERRNO (ENOSYS) },  // glibc then falls back to clone
            { SCMP_SYS (kill), { argumentIs (1, SIGKILL) } },    // an abandoned child
            // A child's raise(), abort() or a test's SIGSTOP: its own filter allows only its own process.
            { SCMP_SYS (tgkill), {} },
            { SCMP_SYS (set_robust_list), {} },                         // a forked child's start in glibc
            { SCMP_SYS (getppid), {} },                                 // a child checks its server is alive
            { SCMP_SYS (prctl), { argumentIs (0, PR_SET_PDEATHSIG) } }, // a child dies with the server
            { SCMP_SYS (dup2), {} },                                    // a child's descriptors in their places
            { SCMP_SYS (close_range), {} },                             // ... and no other
            // A child confining itself.
            { SCMP_SYS (prctl), { argumentIs (0, PR_SET_NO_NEW_PRIVS) } },
            { SCMP_SYS (landlock_create_ruleset), {} },
            { SCMP_SYS (landlock_restrict_self), {} },
            { SCMP_SYS (seccomp), { argumentIs (0, SECCOMP_SET_MODE_FILTER) } },
        };
    }

    /** The rules of role; the server's hold its children's, whose filter stacks on its own. */
    std::vector<Rule> getRules (SyscallFilter::Role role)
    {
        auto rules = getDecodeRules();

        if (role == SyscallFilter::Role::server)
        {
            // Its children signal themselves, not it: their own filters say which process.
            rules.erase (std::remove_if (rules.begin(), rules.end(), [] (const Rule& rule) { return rule.call == SCMP_SYS (tgkill); }),
                         rules.end());

            const auto added = getServerRules();
            rules.insert (rules.end(), added.begin(), added.end());
        }

        return rules;
    }

    bool addRules (scmp_filter_ctx filter, const std::vector<Rule>& rules)
    {
        for (const auto& rule : rules)
            if (seccomp_rule_add_array (filter, rule.action, rule.call, (unsigned int) rule.conditions.size(),
                                        rule.conditions.data())
                != 0)
                return false;

        return true;
    }

    /** The BPF program libseccomp makes of filter; empty when it cannot. Passed
        through a pipe, which the helper's limit on file sizes leaves alone, and
        which holds the largest program the kernel loads (4096 instructions).
    */
    std::vector<sock_filter> exportProgram (scmp_filter_ctx filter)
    {
        std::vector<sock_filter> program;
        int ends[2];

        if (::pipe2 (ends, O_CLOEXEC) != 0)
            return program;

        const auto exported = seccomp_export_bpf (filter, ends[1]) == 0;
        ::close (ends[1]);
        sock_filter instructions[BPF_MAXINSNS + 1];
        size_t bytes = 0;

        ssize_t got = 0;

        while (exported && bytes < sizeof (instructions)
               && (got = ::read (ends[0], reinterpret_cast<char*> (instructions) + bytes, sizeof (instructions) - bytes)) > 0)
            bytes += (size_t) got;

        ::close (ends[0]);

        if (exported && bytes % sizeof (sock_filter) == 0 && bytes <= BPF_MAXINSNS * sizeof (sock_filter))
            program.assign (instructions, instructions + bytes / sizeof (sock_filter));

        return program;
    }
}

bool SyscallFilter::compile (Role role)
{
    program.clear();
    ownProcessPlaces.clear();

    auto* filter = seccomp_init (SCMP_ACT_TRAP);

    if (filter == nullptr)
        return false;

    if (seccomp_attr_set (filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) == 0 && addRules (filter, getRules (role)))
        program = exportProgram (filter);

    seccomp_release (filter);

    for (size_t i = 0; i < program.size(); ++i)
        if (program[i].code == (BPF_JMP | BPF_JEQ | BPF_K) && program[i].k == ownProcess)
            ownProcessPlaces.push_back (i);

    return ! program.empty();
}

bool SyscallFilter::load (pid_t self)
{
    for (const auto place : ownProcessPlaces)
        program[place].k = (uint32_t) self;

    const sock_fprog filter { (unsigned short) program.size(), program.data() };
    return ! program.empty() && ::syscall (SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}

bool SyscallFilter::isAvailable()
{
    uint32_t trap = SECCOMP_RET_TRAP;
    return ::syscall (SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &trap) == 0;
}
