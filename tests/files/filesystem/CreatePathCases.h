#pragma once

#include "files/filesystem/IFileSystem.h"
#include "files/paths/FNPath.h"
#include "objects/IPath2.h"

#include <gtest/gtest.h>

#include <string>

namespace TestSupport {

// What IFileSystem::createPath makes of texts: the file layer reads them itself, so the same table
// holds in a program without the network layer (files_tests) and in one with it (net_tests).
inline void expectCreatePathReadsTexts(IFileSystem& files)
{
    struct Case {
        const char16_t* text;
        const char* posix;
    } cases[] = {
        { u"/tmp/some folder/a b.txt", "/tmp/some folder/a b.txt" },
        { u"/tmp/100%25/x", "/tmp/100%25/x" }, // a POSIX text is never unescaped
        { u"file:///tmp/some%20folder/a%2Bb.txt", "/tmp/some folder/a+b.txt" },
        { u"file:///tmp/%C3%BC.txt", "/tmp/\xC3\xBC.txt" }, { u"file:///tmp/plain.txt", "/tmp/plain.txt" },
        { u"file:///tmp/bad%zz", "/tmp/bad%zz" }, // escapes that give no text: as written
        { u"file:///tmp/nul%00x", "/tmp/nul%00x" }, { u"file:///tmp/half%C3", "/tmp/half%C3" },
        { u"http://host/a%20b", "http://host/a%20b" }, // no file: taken as written
    };
    for (const Case& c : cases) {
        IPath2* made = nullptr;
        ASSERT_EQ(files.createPath(c.text, &made), kResultOk);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(FNPath(made).getPosixText(), c.posix) << std::string(c.posix);
        made->release();
    }
}

} // namespace TestSupport
