#include "Landlock.h"

#include <cerrno>
#include <cstdint>
#include <linux/landlock.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
    /** The ruleset's attributes as ABI 6 has them; older kernels take the start. */
    struct RulesetAttributes
    {
        uint64_t handledFileRights;
        uint64_t handledNetworkRights;
        uint64_t scoped;
    };

    constexpr uint64_t fileRightsOfAbi1 = (uint64_t (1) << 13) - 1; // EXECUTE to MAKE_SYM
    constexpr uint64_t referRight = uint64_t (1) << 13;             // ABI 2
    constexpr uint64_t truncateRight = uint64_t (1) << 14;          // ABI 3
    constexpr uint64_t deviceIoctlRight = uint64_t (1) << 15;       // ABI 5
    constexpr uint64_t tcpBindAndConnect = 3;                       // ABI 4
    constexpr uint64_t abstractSocketsAndSignals = 3;               // ABI 6

    uint64_t getFileRights (int abi)
    {
        return fileRightsOfAbi1 | (abi >= 2 ? referRight : 0) | (abi >= 3 ? truncateRight : 0)
             | (abi >= 5 ? deviceIoctlRight : 0);
    }

    /** How much of RulesetAttributes the kernel of abi reads. */
    size_t getAttributesBytes (int abi)
    {
        return abi >= 6 ? sizeof (RulesetAttributes) : abi >= 4 ? 2 * sizeof (uint64_t)
                                                                : sizeof (uint64_t);
    }
}

int Landlock::getAbi()
{
    const auto abi = ::syscall (SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);

    // EOPNOTSUPP: built in but disabled; ENOSYS: not built in.
    return abi > 0 ? (int) abi : 0;
}

bool Landlock::takeEveryPathAway (int abi)
{
    if (abi <= 0)
        return true;

    const RulesetAttributes attributes { getFileRights (abi), abi >= 4 ? tcpBindAndConnect : 0,
                                         abi >= 6 ? abstractSocketsAndSignals : 0 };
    const auto ruleset = (int) ::syscall (SYS_landlock_create_ruleset, &attributes, getAttributesBytes (abi), 0);

    if (ruleset < 0)
        return false;

    // No rule is added: the ruleset grants nothing of what it handles.
    const auto restricted = ::syscall (SYS_landlock_restrict_self, ruleset, 0) == 0;
    ::close (ruleset);
    return restricted;
}
