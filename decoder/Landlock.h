#pragma once

/** Landlock, the kernel's sandbox of paths, used to take every path away
    from the helper: a ruleset that handles every right the running kernel
    knows and grants none. Descriptors open before keep working.

    Rights come in ABI versions: 1 the files and folders, 2 linking and
    renaming across folders, 3 truncating, 4 TCP's bind and connect, 5 device
    ioctls, 6 abstract UNIX sockets and signals to processes outside the
    sandbox. Debian 12's headers stop at 2, so the later bits are defined here.
*/
class Landlock
{
public:
    /** The ABI version the running kernel offers; 0 when it has no Landlock
        (absent, or disabled at boot).
    */
    static int getAbi();

    /** Takes every path away from this process (and what it forks), with the
        rights of ABI version abi, which is at most getAbi(); true when that
        holds, or when abi is 0 and there is nothing to apply.
    */
    static bool takeEveryPathAway (int abi);
};
