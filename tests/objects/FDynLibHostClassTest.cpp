#include "objects/FDynLibHostClass.h"

#include "core/base/ClassFactory.h"
#include "objects/IPath2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// A path that knows only its full text; every other operation is not implemented.
class TextPath : public IPath2 {
public:
    explicit TextPath(std::u16string text, ResultCode result = kResultOk)
        : m_text(std::move(text))
        , m_result(result)
    { }

    ResultCode queryInterface(const TUID&, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    std::uint32_t addRef() override { return 1; }
    std::uint32_t release() override { return 1; }

    ResultCode getFullPath(char16_t* buffer) override
    {
        const std::size_t length = std::min(m_text.size(), std::size_t(kTextCapacity - 1));
        std::copy_n(m_text.begin(), length, buffer);
        buffer[length] = 0;
        return m_result;
    }
    ResultCode setFullPath(const char16_t*, std::int32_t) override { return kNotImplemented; }
    ResultCode setName(const char16_t*) override { return kNotImplemented; }
    ResultCode getName(char16_t*) override { return kNotImplemented; }
    ResultCode getFolder(char16_t*) override { return kNotImplemented; }
    ResultCode getPathType(std::int32_t*) override { return kNotImplemented; }
    ResultCode descend(const char16_t*, std::int32_t) override { return kNotImplemented; }
    ResultCode ascend() override { return kNotImplemented; }
    ResultCode getFileType(FileTypeRecord*) override { return kNotImplemented; }
    ResultCode setFileType(const FileTypeRecord*) override { return kNotImplemented; }
    ResultCode makeUnique() override { return kNotImplemented; }
    ResultCode clone(IPath2**) override { return kNotImplemented; }
    ResultCode addTypeExtension(bool) override { return kNotImplemented; }
    ResultCode getExtension(char16_t*) override { return kNotImplemented; }
    ResultCode getNameWithoutExtension(char16_t*) override { return kNotImplemented; }

private:
    std::u16string m_text;
    ResultCode m_result;
};

} // namespace

TEST(FDynLibHostClass, LoadsOneLibraryAndKeepsIt)
{
    auto host = makeObject<FDynLibHostClass>();
    IDynamicLibrary& library = *host;
    EXPECT_EQ(library.getHandle(), nullptr);
    EXPECT_EQ(library.getProcAddress("strlen"), nullptr);

    TextPath libc(u"libc.so.6");
    ASSERT_EQ(library.load(&libc), kResultOk);
    void* const handle = library.getHandle();
    EXPECT_NE(handle, nullptr);
    EXPECT_NE(library.getProcAddress("strlen"), nullptr);
    EXPECT_EQ(library.getProcAddress("noSuchFunctionAnywhere"), nullptr);
    EXPECT_EQ(library.getProcAddress(nullptr), nullptr);

    TextPath libm(u"libm.so.6");
    EXPECT_EQ(library.load(&libm), IDynamicLibrary::kAlreadyLoaded);
    EXPECT_EQ(library.getHandle(), handle);
}

TEST(FDynLibHostClass, RefusesPathsThatLoadNothing)
{
    auto host = makeObject<FDynLibHostClass>();
    TextPath missing(u"/no/such/library.so");
    TextPath empty(u"");
    TextPath failing(u"libc.so.6", kResultFalse);
    TextPath withoutExtension(u"libc"); // no extension is added
    EXPECT_EQ(host->load(nullptr), kResultFalse);
    EXPECT_EQ(host->load(&missing), kResultFalse);
    EXPECT_EQ(host->load(&empty), kResultFalse);
    EXPECT_EQ(host->load(&failing), kResultFalse);
    EXPECT_EQ(host->load(&withoutExtension), kResultFalse);
    EXPECT_EQ(host->getHandle(), nullptr);
    TextPath libc(u"libc.so.6");
    EXPECT_EQ(host->load(&libc), kResultOk);
}

TEST(FDynLibHostClass, IsMadeByTheLibraryIdOnly)
{
    ClassFactory* factory = ClassFactory::instance(true);
    IPtr<FUnknown> made = factory->createByClassId(IDynamicLibrary::iid);
    ASSERT_NE(made, nullptr);
    IPtr<IDynamicLibrary> view = queryAs<IDynamicLibrary>(made.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getHandle(), nullptr);
    EXPECT_NE(castObject<FDynLibHostClass>(made.get()), nullptr);
    EXPECT_EQ(factory->createByName("FDynLibHostClass"), nullptr);
}
