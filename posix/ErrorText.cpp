#include "posix/ErrorText.h"

#include <cctype>
#include <cstring>

namespace Posix
{
    std::string describeError (int error)
    {
        // strerror_r, unlike strerror, may be called from any thread; this is
        // the GNU one, which returns the text, in buffer or not.
        char buffer[256];
        std::string text = ::strerror_r (error, buffer, sizeof (buffer));

        if (! text.empty())
            text[0] = (char) std::tolower ((unsigned char) text[0]);

        return text;
    }
}
