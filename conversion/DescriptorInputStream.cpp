/*
 * Reads the descriptor with pread at the stream's own position, within the length fstat gave when
 * the stream was made; a failed fstat leaves the length at 0 and marks the stream failed.
 */
#include "conversion/DescriptorInputStream.h"
#include "posix/RetryOnInterrupt.h"

#include <sys/stat.h>
#include <unistd.h>

DescriptorInputStream::DescriptorInputStream (int descriptorToRead)
    : descriptor (descriptorToRead)
{
    struct stat status;

    if (::fstat (descriptor, &status) == 0)
        length = (juce::int64) status.st_size;
    else
        failed = true;
}

int DescriptorInputStream::read (void* destination, int maxBytes)
{
    // With length 100, position 90 and maxBytes 64, only 10 bytes are asked for.
    const auto wanted = (size_t) juce::jlimit ((juce::int64) 0, (juce::int64) juce::jmax (0, maxBytes), length - position);
    size_t done = 0;

    while (done < wanted)
    {
        const auto got = Posix::retryOnInterrupt ([&] { return ::pread (descriptor, static_cast<char*> (destination) + done,
                                                                        wanted - done, (off_t) (position + (juce::int64) done)); });

        // Zero means the file ended early, for example because it shrank; only a negative result
        // counts as a failure.
        if (got <= 0)
        {
            failed = failed || got < 0;
            break;
        }

        done += (size_t) got;
    }

    position += (juce::int64) done;
    return (int) done;
}

bool DescriptorInputStream::setPosition (juce::int64 newPosition)
{
    position = juce::jlimit ((juce::int64) 0, length, newPosition);
    return true;
}
