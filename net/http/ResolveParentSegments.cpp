/*
 * Shortens the path in place, searching again from the front after each removal.
 */
#include "net/http/ResolveParentSegments.h"

namespace HTTP {

bool resolveParentSegments(std::string& path)
{
    constexpr std::string_view kParent = "/..";
    for (;;) {
        const std::size_t parent = path.find(kParent);
        if (parent == std::string::npos)
            return true;
        if (parent == 0)
            return false;
        const std::size_t segment = path.rfind('/', parent - 1);
        if (segment == std::string::npos)
            return false;
        // For /a/b/../c, parent is 4 and segment 2: five characters go, leaving /a/c.
        path.erase(segment, parent + kParent.size() - segment);
    }
}

} // namespace HTTP
