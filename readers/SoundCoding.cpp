/*
 * Maps the coding's kind to the application's own decoder for it, which is given source, this
 * coding and the frame count; framework has no decoder here.
 */
#include "readers/SoundCoding.h"
#include "readers/Float64Reader.h"
#include "readers/G711Reader.h"
#include "readers/ImaAdpcmReader.h"
#include "readers/MsAdpcmReader.h"

std::unique_ptr<juce::AudioFormatReader> SoundCoding::createDecoder (juce::InputStream* source, juce::int64 frames) const
{
    switch (kind)
    {
        case float64: return std::make_unique<Float64Reader> (source, *this, frames);
        case muLaw:
        case aLaw: return std::make_unique<G711Reader> (source, *this, frames);
        case imaAdpcm: return std::make_unique<ImaAdpcmReader> (source, *this, frames);
        case msAdpcm: return std::make_unique<MsAdpcmReader> (source, *this, frames);
        case framework: break;
    }

    // No decoder took ownership of the stream, so it is deleted here, as the header's promise
    // requires.
    delete source;
    return {};
}
