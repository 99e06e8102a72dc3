#pragma once

#include "protocol/Notice.h"

#include <cstdint>

/** The engine's end of a served decode's output (protocol/SoundRing.h): reads
    what the helper put in the shared ring, as far as it says it wrote, and
    tells it how far it read. Nothing the helper says is trusted: a count the
    ring cannot hold, or one going back, ends the output.
*/
class RingInput
{
public:
    /** Takes both descriptors: the socket of counts and the ring. */
    RingInput (int channel, int ringDescriptor);
    ~RingInput();

    /** Up to maxBytes of the output, waiting at most stallMilliseconds for any;
        0 once it ended, or when the helper sent nothing for that long (at once,
        with nothing ended, for a stall of 0).
    */
    int read (void* destination, int maxBytes, int stallMilliseconds);

    /** Whether all of the output is read: its end was reached. */
    bool hasEnded() const { return channel < 0 && taken == written; }

    /** Whether the output ended by a wait that ran out. */
    bool hasStalled() const { return stalled; }

    /** Takes the counts and the notice the helper has sent so far, without waiting. */
    void takeWhatWasSent();

    /** What the helper said besides counts, the kind none while it said nothing. */
    const Notice& getNotice() const { return notice; }

    /** Ends the output here: the helper's next wait fails. */
    void close();

private:
    bool receive (int stallMilliseconds);
    bool takeCount (uint64_t count);
    void release();

    int channel = -1;
    const unsigned char* ring = nullptr;
    uint64_t written = 0, taken = 0, released = 0;
    bool stalled = false;
    Notice notice;

    RingInput (const RingInput&) = delete;
    RingInput& operator= (const RingInput&) = delete;
};
