#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <sys/resource.h>

namespace qentest
{

    /** Bounds how much can be written into a folder: a small tmpfs mounted on it
    where the system allows it, otherwise a limit on the size of any file this
    process writes, with SIGXFSZ ignored as the application ignores it.
*/
    class LimitedSpace
    {
    public:
        LimitedSpace (const juce::File& folder, rlim_t bytes);
        ~LimitedSpace();

        bool isMounted() const { return mounted; }

    private:
        const juce::File mountPoint;
        bool mounted = false;
        rlimit previousLimit {};
        void (*previousHandler) (int) = SIG_DFL;

        JUCE_DECLARE_NON_COPYABLE (LimitedSpace)
    };

} // namespace qentest
