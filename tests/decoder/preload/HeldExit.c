/*  Preloaded into the decoding helper by a test: a decode child stops itself
    (SIGSTOP) as it exits, after its last write, until the test lets it go on
    with SIGCONT. The server returns from main and is not held.
*/
#define _GNU_SOURCE
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

void _exit (int status)
{
    raise (SIGSTOP);

    for (;;)
        syscall (SYS_exit_group, status);
}
