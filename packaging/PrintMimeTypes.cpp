// Prints the MIME types of every input type, one a line, for the build to write
// into the desktop entry and the metainfo: the format registry stays their one list.
#include <iostream>
#include "conversion/FormatRegistry.h"
#include "screening/InputType.h"

int main()
{
    for (int type = 0; type < InputType::count; ++type)
        for (const auto& mimeType : FormatRegistry::getMimeTypes (type))
            std::cout << mimeType << '\n';

    return 0;
}
