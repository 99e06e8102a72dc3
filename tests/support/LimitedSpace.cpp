/*
 * Bounds writing into a folder, either with a size-capped tmpfs mounted on it or, when mounting
 * fails, with this process's soft file-size limit. The destructor undoes whichever of the two was
 * applied.
 */
#include "support/LimitedSpace.h"

#include <sys/mount.h>

namespace qentest
{

    LimitedSpace::LimitedSpace (const juce::File& folder, rlim_t bytes)
        : mountPoint (folder)
    {
        const auto options = "size=" + std::to_string (bytes);
        mounted = ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options.c_str()) == 0;

        if (mounted)
            return;

        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
        // process. The old handler and limit are kept for the destructor.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previousLimit);
        // Only the soft limit is lowered; the hard limit stays as it was.
        const rlimit limit { bytes, previousLimit.rlim_max };
        setrlimit (RLIMIT_FSIZE, &limit);
    }

    LimitedSpace::~LimitedSpace()
    {
        if (mounted)
        {
            ::umount2 (mountPoint.getFullPathName().toRawUTF8(), MNT_DETACH);
            return;
        }

        setrlimit (RLIMIT_FSIZE, &previousLimit);
        std::signal (SIGXFSZ, previousHandler);
    }

} // namespace qentest
