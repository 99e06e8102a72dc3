#include "formats/FormatRegistry.h"
#include "containers/ContainerWalk.h"
#include "decoding_client/DecodedStream.h"

namespace
{
    constexpr juce::int64 mostFramesRead = 1 << 16;

    /** The input as the decoding helper's output: its header, then its frames. */
    void readAsDecoderOutput (const uint8_t* data, size_t size)
    {
        juce::MemoryInputStream in (data, size, false);
        DecodedStream stream (in);

        if (! stream.readHeader())
            return;

        int left[4096], right[4096];
        int* channels[] = { left, right };

        for (juce::int64 read = 0; read < juce::jmin ((juce::int64) stream.header.frames, mostFramesRead);)
        {
            const auto got = stream.readFrames (channels, 2, 0, (int) std::size (left));

            if (got == 0)
                break;

            read += got;
        }

        stream.skipFrames (mostFramesRead);
    }

    /** Whether the decoding helper would be handed the input as an Ogg file:
        the walk over its page headers is ours, and the registry here has no
        helper to ask it.
    */
    void askWhetherForDecoder (const uint8_t* data, size_t size)
    {
        juce::MemoryInputStream in (data, size, false);
        ContainerWalk::Ogg::isForDecoder (in);
    }
}

// Screens the input as each input type, and reads what passes as the engine
// does, from the start in blocks up to one that fails, trapping on any sample
// of a read that succeeded that is not finite or is beyond full scale; then
// reads it as the decoding helper's output (the helper itself, on FFmpeg, is
// not started here), and asks whether an Ogg file of it would be handed to the
// helper. The sanitizers catch the rest.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const FormatRegistry registry (juce::File {});
    juce::AudioBuffer<float> buffer (2, 8192);

    for (int type = 0; type < registry.getNumTypes(); ++type)
    {
        const auto reader = registry.openReader (std::make_unique<juce::MemoryInputStream> (data, size, false), type);

        if (reader == nullptr)
            continue;

        for (juce::int64 position = 0; position < juce::jmin (reader->lengthInSamples, mostFramesRead); position += buffer.getNumSamples())
        {
            // A read that fails ends the file, as it fails the engine's output:
            // what the buffer holds then is not audio.
            if (! reader->read (&buffer, 0, buffer.getNumSamples(), position, true, true))
                break;

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (channel, i)) || std::abs (buffer.getSample (channel, i)) > 1.0f)
                        __builtin_trap();
        }
    }

    readAsDecoderOutput (data, size);
    askWhetherForDecoder (data, size);
    return 0;
}
