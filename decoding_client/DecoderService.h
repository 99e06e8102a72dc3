#pragma once

#include "protocol/Request.h"

#include <juce_core/juce_core.h>

#include <mutex>
#include <sys/types.h>

/** The decoding helper (qen-decoder) kept running as a server of decodes: it
    loads FFmpeg's libraries once, and decodes each file in a child process of
    its own that it forks on request, with the helper's limits. One server
    serves every thread that reads through the helper; it is started when the
    first file is read, started again if it died, and ends when this is deleted.
*/
class DecoderService
{
public:
    explicit DecoderService (const juce::File& helperProgram);
    ~DecoderService();

    /** One decode of a file, its output going through a ring (protocol/SoundRing.h). */
    struct Decode
    {
        int channel = -1;     // the helper's counts of what it wrote, and ours of what we read
        int ring = -1;        // the shared memory holding the header and the sound
        int end = -1;         // gives the child's wait status when it ends; closing it kills the child
        juce::String failure; // why none is open, when the decode could not be asked for
    };

    /** Asks for the source (which stays the caller's) to be decoded from the
        start; countedFrames, when not negative, is a length found before.
    */
    Decode start (int sourceDescriptor, juce::int64 countedFrames);

private:
    bool ask (const Request& request);
    bool startServer();
    void stopServer();

    const juce::File helper;

    // The readers of every thread share the server.
    std::mutex lock;
    pid_t server = -1;
    int requests = -1;

    JUCE_DECLARE_NON_COPYABLE (DecoderService)
};
