#pragma once

#include "decoding_client/DecoderService.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <map>
#include <mutex>
#include <optional>

/** The formats read through the decoding helper, qen-decoder, on FFmpeg's
    libraries: audio in MP4, Matroska, WebM, Ogg, ASF, WavPack, CAF, ADTS, AC-3
    and AMR files, and the first sound of MP4, MOV, Matroska and 3GP videos.
    Reads only; the helper is handed each file as an open descriptor, and one
    helper process serves every reader of the format.
*/
class DecoderFormat : public juce::AudioFormat
{
public:
    /** When the length of a file the container does not record is found. */
    enum class Lengths
    {
        countedFirst, // the helper counts the frames before it decodes them: the length is known at once
        atTheEnd      // the helper decodes once, and the length comes at the end (LengthKnownAtEnd)
    };

    /** The helper at helperProgram reads files with these extensions. */
    DecoderFormat (const juce::File& helperProgram, const juce::StringArray& extensions, Lengths lengthsToFind = Lengths::countedFirst);

    /** A reader of the file, or nullptr with refusal saying why. */
    std::unique_ptr<juce::AudioFormatReader> openFile (const juce::File& file, juce::String& refusal) const;

    /** A reader of an open file, which the reader then owns and closes. */
    std::unique_ptr<juce::AudioFormatReader> openDescriptor (int descriptor, juce::String& refusal) const;

    /** A reader of the bytes, copied into a memory file the helper can be handed. */
    std::unique_ptr<juce::AudioFormatReader> openBytes (const juce::MemoryBlock& bytes) const;

    /** Reads the stream's bytes as openBytes does. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override { return nullptr; }

    using juce::AudioFormat::createWriterFor;

private:
    /** A file as the system knows it: device, inode, size and last change. */
    using FileKey = std::array<juce::int64, 5>;

    static std::optional<FileKey> identify (int descriptor);

    /** The length a reader found in the file before, or -1. */
    juce::int64 findCountedFrames (const std::optional<FileKey>& key) const;

    // Started on the first read, shared with the readers, which may outlive this.
    const std::shared_ptr<DecoderService> service;
    const Lengths lengths;

    // The lengths readers found, so that the conversion after the table's read
    // does not make the helper decode a file twice to count its frames. Every
    // thread reading files shares them, under lengthsLock.
    mutable std::mutex lengthsLock;
    mutable std::map<FileKey, juce::int64> countedLengths;
};
