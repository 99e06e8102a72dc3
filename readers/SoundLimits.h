#pragma once

/** The sound every reader is held to, whoever decodes it: the input screening
    refuses a reader outside these, the container walks a header that declares
    more channels, and the decoding helper's client a header outside the rates.
*/
struct SoundLimits
{
    static constexpr unsigned int maxChannels = 64;
    static constexpr double minSampleRate = 1000.0;
    static constexpr double maxSampleRate = 768000.0;
};
