/*
 * Feeds a digest context piece by piece, and again after a finish, and compares the results with
 * computeMd5 over the same bytes; a finish with nothing fed must give the digest of the empty
 * message.
 */
#include "files/text/Md5Context.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(Md5Context, DigestOfPiecesEqualsTheDigestOfTheWhole)
{
    Md5Context context;
    context.update("a", 1);
    context.update("bc", 2);
    const std::string_view whole = "abc";
    EXPECT_EQ(context.finish(), computeMd5(whole.data(), whole.size()));
}

TEST(Md5Context, StartsOverAfterFinishing)
{
    Md5Context context;
    context.update("message digest", 14);
    static_cast<void>(context.finish());
    context.update("abc", 3);
    EXPECT_EQ(context.finish(), computeMd5("abc", 3));
    EXPECT_EQ(context.finish(), computeMd5("", 0));
}

} // namespace
