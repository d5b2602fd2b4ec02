/*
 * Checks a document by running the external xmllint program on a temporary copy of it and
 * expecting exit status 0.
 */
#pragma once

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace TestSupport {

// xmllint from libxml2-utils checks that the document is well-formed XML.
inline void expectWellFormed(const std::string& document)
{
    if (std::system("command -v xmllint > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint is not installed (scripts/setup.sh installs libxml2-utils)";
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const auto file = folder.path() / "document.xml";
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // xmllint opens it.
    std::ofstream(file, std::ios::binary) << document;
    const std::string command = "xmllint --noout '" + file.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << document;
}

} // namespace TestSupport
