/*
 * Each object runs a watchdog thread that waits for the destructor's signal and aborts the whole
 * program if the time limit passes first.
 */
#include "support/Deadline.h"

namespace qentest
{

    Deadline::Deadline (const juce::String& what, int seconds)
        : watcher ([this, what, seconds] {
              // The thread is started last, so it only runs once mutex, ended and done exist.
              std::unique_lock<std::mutex> lock (mutex);

              // The predicate also covers a signal sent before the wait began, and spurious
              // wake-ups.
              if (! ended.wait_for (lock, std::chrono::seconds (seconds), [this] { return done; }))
              {
                  std::fprintf (stderr, "Still busy with %s after %d s: giving up.\n", what.toRawUTF8(), seconds);
                  std::abort();
              }
          })
    {
    }

    Deadline::~Deadline()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }

        ended.notify_one();
        watcher.join();
    }

} // namespace qentest
