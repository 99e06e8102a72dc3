#pragma once

#include "SyscallFilter.h"

#include <string>

/** What the helper takes away from itself before it reads a byte of a
    source, so that code a hostile file takes over reaches nothing: no new
    privileges (PR_SET_NO_NEW_PRIVS), no path at all (Landlock) and only the
    system calls a decode makes (SyscallFilter), a refused one ending the
    process with its name (ForbiddenCallReport).

    The server applies its own once FFmpeg's libraries are loaded; it
    prepares its children's at the same time, and each child applies that
    before it decodes. Decode mode applies a decode's itself.
*/
class Confinement
{
public:
    /** What the tests take away to see one layer at work without the other:
        in decode mode only, from arguments the engine never gives. A lower
        Landlock version only handles fewer rights, never more.
    */
    struct TestSeam
    {
        int landlockAbi = -1; // the kernel's when negative, else at most that
        bool filtersCalls = true;
    };

    /** Prepares the confinement of role (nothing applied yet); false when its
        filter cannot be made where the kernel has filters.
    */
    bool prepare (SyscallFilter::Role role, TestSeam seam);

    /** Confines this process, as prepared; false when a layer failed. */
    bool apply();

    /** What confinement applies on this machine, for --version:
        "seccomp: yes, Landlock: ABI 3", or "no" and "none".
    */
    static std::string describe();

private:
    SyscallFilter filter;
    int landlockAbi = 0;
    bool filtersCalls = false;
};
