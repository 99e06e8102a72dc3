#pragma once

#include <string>

namespace Posix
{
    /** The system's words for an errno value as the clause that ends one of our
        messages ("Cannot read the file: permission denied"): the C library's
        text, its first letter in lower case.
    */
    std::string describeError (int error);
}
