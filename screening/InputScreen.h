#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace ContainerWalk
{
    struct Container;
}
class DecoderFormat;

/** Opens readers for input files, and keeps from JUCE's readers what they would
    mishandle: files that are not regular files, and containers whose structure
    would make a reader crash, hang, exhaust memory or run past the audio.

    Each file's container is walked first (chunks, metadata blocks, pages or
    frames, within the file's real size); only a file that passes is handed to
    the format's reader, and that reader is wrapped so that it yields no more
    frames than the file really holds, and only finite samples within full scale;
    a read that cannot deliver those frames fails and says why (ReportsReadFailure).
    What is rejected, and why, is tabled at the top of InputScreen.cpp.
*/
class InputScreen
{
public:
    /** The walk through one kind of container (ContainerWalk's). */
    using Walk = ContainerWalk::Container (*) (juce::InputStream&);

    /** Whether the decoding helper reads a file, told by its first bytes; the
        stream is left where it was.
    */
    using Handover = bool (*) (juce::InputStream&);

    /** Every file: for types only the decoding helper reads. */
    static bool everyFile (juce::InputStream&) { return true; }

    /** How files of one type are read: by the format's reader, shown what the
        walk of its container accepts (plain PCM containers are held to PCM
        depths), or, for the files forDecoder picks, by the decoding helper
        where it is installed.
    */
    struct Reading
    {
        juce::AudioFormat* format;
        Walk walk;
        bool isPcmContainer;
        DecoderFormat* decoder;
        Handover forDecoder;
    };

    /** A reader for the file, or nullptr when the file cannot or must not be
        read, with refusal (when given) saying why in words for the file list.
    */
    static std::unique_ptr<juce::AudioFormatReader> openReader (const Reading& reading, const juce::File& file,
                                                                juce::String* refusal = nullptr);

    /** The same for a seekable stream holding a whole file; the stream is
        deleted when it is not readable, and otherwise by the reader.
    */
    static std::unique_ptr<juce::AudioFormatReader> openReader (const Reading& reading, std::unique_ptr<juce::InputStream> stream);

    /** Why openReader gave no reader for the file, in words for the file list:
        the file is missing, is no regular file or cannot be opened, or else it
        is not a readable audio file.
    */
    static juce::String describeRefusal (const juce::File& file);

private:
    /** openReader's work; a refusal the decoding helper gave lands in decoderRefusal. */
    static std::unique_ptr<juce::AudioFormatReader> openFile (const Reading& reading, const juce::File& file,
                                                              juce::String& decoderRefusal);
};
