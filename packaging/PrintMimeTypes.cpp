// Prints the MIME types of every input type, one a line, for the build to write
// into the desktop entry and the metainfo: the input-type table stays their one list.
#include <iostream>
#include "formats/FormatRegistry.h"

int main()
{
    for (const auto& mimeType : FormatRegistry (juce::File {}).getMimeTypes())
        std::cout << mimeType << '\n';

    return 0;
}
