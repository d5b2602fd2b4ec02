/*
 * Pins down what callers rely on in the zlib engine: how a float level becomes a zlib level, how
 * compressed data begins, and how the engine is found by class id. The level mapping is checked
 * directly and again through the header of real output. Registration works on a registry shared by
 * the whole process, so the tests that need it register the engine themselves and hold in whatever
 * order they run.
 */
#include "files/compression/ZLibEngine.h"

#include "core/base/OneTimeProcedure.h"
#include "files/compression/FCompressionStream.h"
#include "files/compression/ZLibCompressor.h"
#include "services/components/FComponentRegistry.h"

#include "tests/files/CompressionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using TestSupport::compressHere;

namespace {

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // Unsigned, because a negative char would shift to a negative index into digits.
    for (unsigned char byte : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

TEST(ZLibEngine, MapsLevelsToZlibLevels)
{
    struct Case {
        float level;
        int zlibLevel;
    };
    // In range, the level is multiplied by 9 and cut: 0.7 gives 6.3 and so 6. Values above 1 stay
    // at 9, even 1e30, which no int could hold; negative ones give -1, and NaN gives 0.
    const Case cases[] = {
        { 0.0f, 0 },
        { 0.1f, 0 },
        { 0.25f, 2 },
        { 0.5f, 4 },
        { 0.7f, 6 },
        { 1.0f, 9 },
        { 2.0f, 9 },
        { 1e30f, 9 },
        { -0.1f, -1 },
        { -5.0f, -1 },
        { std::nanf(""), 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZLib::ZLibCompressor::zlibLevel(c.level), c.zlibLevel) << c.level;
}

TEST(ZLibEngine, LevelShowsInTheHeaderBytes)
{
    // The second header byte carries the level class: 01 fastest, 5E fast, 9C default, DA best.
    struct Case {
        float level;
        const char* header;
    };
    // By the same mapping 0.5 becomes 4, 0.7 becomes 6 and 0.8 becomes 7, which already counts as
    // best. The default -1 shares its header with level 6.
    const Case cases[] = {
        { 0.0f, "78 01" },
        { 0.2f, "78 01" },
        { 0.5f, "78 5E" },
        { 0.7f, "78 9C" },
        { 0.8f, "78 DA" },
        { 1.0f, "78 DA" },
        { 2.0f, "78 DA" },
        { -0.1f, "78 9C" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(hex(compressHere("some bytes", c.level).substr(0, 2)), c.header) << c.level;
}

TEST(ZLibEngine, EmptyDataIsACompleteStream)
{
    // No data still makes a header, an empty last block and a check value, which is 1 for no
    // bytes.
    EXPECT_EQ(hex(compressHere("", 0.5f)), "78 5E 03 00 00 00 00 01");
}

TEST(ZLibEngine, AnswersItsIdentity)
{
    auto engine = TestSupport::zlibEngine();
    FUID id;
    engine->getClassID(id);
    char braced[FUID::kBracedTextSize];
    id.toBracedString(braced);
    EXPECT_STREQ(braced, "{443752F1-5680-439C-AC5C-B48A13A8D6DE}");
    EXPECT_TRUE(FCompressionEngine::hasClassID(engine, ZLib::ZLibEngine::kClassId));
    EXPECT_FALSE(FCompressionEngine::hasClassID(nullptr, ZLib::ZLibEngine::kClassId));
    // The class name is that of the general engine, so engines are told apart by their class id.
    EXPECT_STREQ(engine->getClassName(), "FCompressionEngine");
    EXPECT_EQ(engine->getFlags(), FCompressionEngine::kDefaultFlags);

    // A copy still compresses.
    IPtr<CmObject> copy = engine->clone();
    auto* copied = castObject<FCompressionEngine>(copy);
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(FCompressionEngine::hasClassID(copied, ZLib::ZLibEngine::kClassId));
    EXPECT_NE(copied->createCompressor(), nullptr);
}

TEST(ZLibEngine, InitProceduresRegisterItOnce)
{
    ASSERT_TRUE(runInitProcedures(0));
    // Registering again succeeds without adding an entry, so the count below stays 1.
    ASSERT_TRUE(ZLib::ZLibEngine::registerEngine());
    FComponentRegistry* registry = globalComponentRegistry();
    ASSERT_EQ(registry->countComponents("Compression Engine"), 1);
    const IPtr<FComponentDescription> description = registry->getDescription("Compression Engine", 0);
    ASSERT_TRUE(description);
    EXPECT_STREQ(description->getName8(), "Zlib Compressor");
    EXPECT_EQ(description->getCardinality(), 2147483647);
    EXPECT_EQ(description->getClassID(), ZLib::ZLibEngine::kClassId);

    IPtr<FCompressionEngine> found = FCompressionStream::findDefaultEngine();
    EXPECT_TRUE(FCompressionEngine::hasClassID(found, ZLib::ZLibEngine::kClassId));
}

TEST(ZLibEngine, StreamsFindItByClassIdOrAsDefault)
{
    ASSERT_TRUE(ZLib::ZLibEngine::registerEngine());
    FMemoryStream byDefault;
    FMemoryStream byId;
    {
        // The cast selects the constructor that takes an engine; null there means the default one.
        // Neither stream is finished by hand: leaving the block destroys them and completes their
        // data, so the outputs are read after it.
        auto first = makeObject<FCompressionStream>(&byDefault, static_cast<FCompressionEngine*>(nullptr));
        auto second = makeObject<FCompressionStream>(&byId, ZLib::ZLibEngine::kClassId);
        ASSERT_TRUE(first->openForWriting(0.5f));
        ASSERT_TRUE(second->openForWriting(0.5f));
    }
    EXPECT_EQ(hex(TestSupport::contentOf(byDefault)), "78 5E 03 00 00 00 00 01");
    EXPECT_EQ(TestSupport::contentOf(byId), TestSupport::contentOf(byDefault));
}

} // namespace
