/*
 * Runs resolveParentSegments over a table of paths and checks both its return value and the string
 * that it edits in place.
 */
#include "net/http/ResolveParentSegments.h"

#include <gtest/gtest.h>

namespace {

TEST(ResolveParentSegments, RemovesEachParentWithTheSegmentBeforeIt)
{
    struct Case {
        const char* path;
        bool resolved;
        const char* result;
    };
    const Case cases[] = {
        { "/a/b/../c", true, "/a/c" },
        { "/a/b/../../c", true, "/c" },
        { "/a/b/c", true, "/a/b/c" },
        { "/app/..", true, "" },
        { "/../x", false, "/../x" },
        { "/a/../../x", false, "/../x" },
        { "a/../b", false, "a/../b" },
        // Any "/.." counts, also the start of a longer segment.
        { "/a/..b", true, "b" },
        { "/app../x", true, "/app../x" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.path);
        std::string path = test.path;
        // False does not mean an untouched path: /a/../../x loses /a/.. and ends as /../x, whose
        // parent has nothing before it.
        EXPECT_EQ(HTTP::resolveParentSegments(path), test.resolved);
        EXPECT_EQ(path, test.result);
    }
}

} // namespace
