#pragma once

/** What a helper process says when its system-call filter (SyscallFilter)
    stops it: the filter answers a refused call with SIGSYS, whose handler
    names the call, "the decoder tried a forbidden system call (openat)", and
    exits with ExitStatus::forbidden. A served child sends that as a
    stopped notice (Notice.h) on its channel, for the engine to show; any
    other process writes it on standard error.

    A handler runs where memory may be corrupt and must allocate nothing: the
    calls' names are learnt beforehand, and the report is made of plain
    writes into fixed buffers.
*/
class ForbiddenCallReport
{
public:
    /** Learns every call's name and installs the handler, before any filter,
        which then refuses to replace it; once per process, kept by its children.
    */
    static bool install();

    /** From now on, reports go as a notice on channel. */
    static void sendNoticesOn (int channel);
};
