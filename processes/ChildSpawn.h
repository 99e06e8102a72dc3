#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

/** Starts a helper program of ours (the decoding helper's server): with the
    input and output handed in, /dev/null for its diagnostics and no other
    descriptor of ours, with default signals, and in a process group of its
    own, so that a terminal's Ctrl-C reaches only the application, which then
    ends the child itself.
*/
class ChildSpawn
{
public:
    /** The child's process, or -1 with error set to why it could not start. */
    static pid_t start (const juce::StringArray& commandLine, int input, int output, int& error);
};
