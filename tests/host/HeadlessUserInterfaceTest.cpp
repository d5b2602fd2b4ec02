/*
 * Checks that a skin is loaded from a bundle's Contents/Resources folder and that the views it
 * names can then be created. The fixture builds a bundle in a temporary folder and gives the
 * provider a function that turns a bundle handle into a path, empty for an unknown handle. Each
 * refused load must leave an error text and no view to create.
 */
#include "host/HeadlessUserInterface.h"

#include "host/HostOperations.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class HeadlessUserInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_bundle = m_folder.path() / "Some.bundle";
        fs::create_directories(m_bundle / "Contents/Resources");
        // The address of m_handle serves as the handle; its value is not read. The lambda uses the
        // fixture's members, and m_provider is declared last so that it is destroyed before them.
        m_provider = HostRef<HeadlessUserInterface>::adopt(new HeadlessUserInterface(
            [this](void* handle) { return handle == &m_handle ? m_bundle.string() : std::string(); }));
    }
    void writeSkin(const std::string& name, const std::string& content)
    {
        std::ofstream(m_bundle / "Contents/Resources" / name, std::ios::binary) << content;
    }

    TestSupport::TemporaryFolder m_folder;
    fs::path m_bundle;
    int m_handle = 0;
    HostRef<HeadlessUserInterface> m_provider;
};

TEST_F(HeadlessUserInterfaceTest, ASkinLoadsAndNamesItsViews)
{
    writeSkin("skin.xml", "<Skin><View name=\"SetupView\"/></Skin>");
    ASSERT_EQ(m_provider->loadSkin(&m_handle, "skin.xml"), kResultOk) << m_provider->getLastError();
    EXPECT_EQ(m_provider->createView("SetupView", nullptr, nullptr), kResultOk);
    EXPECT_EQ(m_provider->createView("OtherView", nullptr, nullptr), kResultFalse);
}

TEST_F(HeadlessUserInterfaceTest, WhatCannotBeLoadedIsRefused)
{
    writeSkin("skin.xml", "<Skin><View name=\"SetupView\"/></Skin>");
    writeSkin("broken.xml", "<Skin><View></Skin>");
    // Well-formed XML, but the tags put it 13 bytes over the limit, so only its size can be the
    // reason for refusal.
    writeSkin("huge.xml", "<Skin>" + std::string(HostOperations::kMaxSkinBytes, ' ') + "</Skin>");
    struct Case {
        const char* what;
        void* bundle;
        const char* name;
    };
    const Case cases[] = {
        { "a bundle the host did not load", &m_folder, "skin.xml" },
        { "no bundle", nullptr, "skin.xml" },
        { "a path out of the resources", &m_handle, "../Resources/skin.xml" },
        { "a parent folder", &m_handle, ".." },
        { "an empty name", &m_handle, "" },
        { "no name", &m_handle, nullptr },
        { "a missing file", &m_handle, "missing.xml" },
        { "malformed XML", &m_handle, "broken.xml" },
        { "a skin past the limit", &m_handle, "huge.xml" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m_provider->loadSkin(c.bundle, c.name), kResultFalse);
        EXPECT_FALSE(m_provider->getLastError().empty());
        EXPECT_EQ(m_provider->createView("SetupView", nullptr, nullptr), kResultFalse);
    }
}

} // namespace
