#pragma once

#include "screening/InputScreen.h"

/** Every type of input file the application reads, one row each, in the order of
    the type codes (InputType). A type is added by adding its row: the registry,
    the file list, the drop, the folder walk and the command line all read it
    from here.
*/
struct InputTypeTable
{
    struct Row
    {
        /** What the file table's Type column shows; empty for the container's
            own extension ("M4A", "MKV"), where one type holds many containers.
        */
        const char* name;

        /** The extensions, lower case with their dots, separated by spaces; the
            first is the type's usual one.
        */
        const char* extensions;

        /** The MIME types of the desktop entry and the software centre's metadata. */
        const char* mimeTypes;

        /** Makes the format object that reads the type; none where only the
            decoding helper reads it.
        */
        std::unique_ptr<juce::AudioFormat> (*makeFormat)();

        /** How the screening walks the container, and whether it holds plain PCM. */
        InputScreen::Walk walk;
        bool isPcmContainer;

        /** Which files of the type the decoding helper reads instead (an Ogg file
            holding Opus), or none.
        */
        InputScreen::Handover forDecoder;

        /** Which of them it reads when only their properties are listed, where
            that is fewer; none for the same. An Ogg Vorbis file is listed by
            libvorbisfile in the engine's process (a helper's child per file
            would cost some 4 ms each), and decoded by the helper.
        */
        InputScreen::Handover forDecoderWhenListed = nullptr;
    };

    static const std::vector<Row>& getRows();
};
