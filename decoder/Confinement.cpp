/*
 * Confinement happens in two steps: prepare caps the Landlock version and, where filters exist,
 * installs the SIGSYS report and compiles the filter, restricting nothing; apply then restricts
 * the process.
 */
#include "Confinement.h"
#include "ForbiddenCallReport.h"
#include "Landlock.h"

#include <algorithm>
#include <sys/prctl.h>
#include <unistd.h>

bool Confinement::prepare (SyscallFilter::Role role, TestSeam seam)
{
    const auto kernelAbi = Landlock::getAbi();
    landlockAbi = seam.landlockAbi < 0 ? kernelAbi : std::min (seam.landlockAbi, kernelAbi);
    filtersCalls = seam.filtersCalls && SyscallFilter::isAvailable();
    return ! filtersCalls || (ForbiddenCallReport::install() && filter.compile (role));
}

bool Confinement::apply()
{
    // No-new-privileges comes first, because the kernel refuses unprivileged Landlock and filter
    // loads without it; a failed layer skips the rest.
    return ::prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && Landlock::takeEveryPathAway (landlockAbi)
        && (! filtersCalls || filter.load (::getpid()));
}

std::string Confinement::describe()
{
    const auto abi = Landlock::getAbi();
    return std::string ("seccomp: ") + (SyscallFilter::isAvailable() ? "yes" : "no")
         + ", Landlock: " + (abi > 0 ? "ABI " + std::to_string (abi) : "none");
}
