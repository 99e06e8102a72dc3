#pragma once

#include <linux/filter.h>
#include <sys/types.h>
#include <vector>

/** The system calls the helper may make, as a seccomp-bpf filter: every call
    it does not allow stops the process with SIGSYS (ForbiddenCallReport), and
    a call of another architecture (x32, i386) kills it.

    The filter is compiled by libseccomp once, before any confining, into a
    program that loading costs one system call and no allocation: the server
    compiles its children's before it confines itself, and each child loads
    it with its own process id written in.
*/
class SyscallFilter
{
public:
    enum class Role
    {
        decode, // a decode: decode mode, or a served child, whose filter stacks on the server's
        server  // the server: a superset, for it forks the children, which confine themselves
    };

    /** Compiles the filter of role; false when libseccomp cannot. */
    bool compile (Role role);

    /** Puts this process (whose id is self) and what it forks under the
        compiled filter; needs no new privileges set first.
    */
    bool load (pid_t self);

    /** Whether the running kernel filters system calls and can answer with SIGSYS. */
    static bool isAvailable();

private:
    std::vector<sock_filter> program;

    // Where the program compares a process id with the loading process's own.
    std::vector<size_t> ownProcessPlaces;
};
