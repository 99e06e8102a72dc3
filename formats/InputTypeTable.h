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
        /** What the file table's Type column shows. */
        const char* name;

        /** The extensions, lower case with their dots, separated by spaces; the
            first is the type's usual one.
        */
        const char* extensions;

        /** The MIME types of the desktop entry and the software centre's metadata. */
        const char* mimeTypes;

        /** Makes the format object that reads the type. */
        std::unique_ptr<juce::AudioFormat> (*makeFormat)();

        /** How the screening walks the container, and whether it holds plain PCM. */
        InputScreen::Walk walk;
        bool isPcmContainer;
    };

    static const std::vector<Row>& getRows();
};
