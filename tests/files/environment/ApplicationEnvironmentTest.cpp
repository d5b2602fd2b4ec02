/*
 * Drives ApplicationEnvironment through its setters and getters and checks what a caller gets
 * before, during and after a host installs a service. The small classes at the top play the host:
 * their answers differ from those of the idle defaults, so a test can tell which object replied.
 * Passing null for the alert dialog, path browser or event queue brings the idle default back.
 * Product info follows another rule: the first value set stays, and the folders are worked out
 * from it. Most tests build their own environment, so nothing they install reaches the
 * process-wide instance.
 */
#include "files/environment/ApplicationEnvironment.h"

#include "files/environment/OwnBundle.h"
#include "tests/core/StringContents.h"
#include "tests/core/SystemCodePageScope.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An installed alert that counts its shows and its destruction.
class CountingDialog final : public Core::Reference<Alert::IDialog> {
public:
    // Keeps a reference to the caller's counter, so the counter must outlive the dialog.
    explicit CountingDialog(int& destroyed)
        : m_destroyed(destroyed)
    { }
    ~CountingDialog() override { ++m_destroyed; }
    // The answer depends on the record alone: kind 1 gives 2, which cannot be mistaken for the -1
    // of the idle dialog.
    std::int32_t show(const Alert::Record& alert) override { return alert.kind + 1; }

private:
    int& m_destroyed;
};

// Answers false because an environment without a queue answers true; a queue answering true could
// not be told apart from none.
class StoppingQueue final : public Core::Reference<IEventQueue> {
public:
    bool processEvents() override { return false; }
};

// Chooses the start path it is given.
class ChoosingBrowser final : public Core::Reference<PathBrowser::IDialog> {
public:
    PathBrowser::Selection select(const PathBrowser::Request& request) override
    {
        // Stays empty when the request has no start path, which looks just like the idle browser's
        // answer. Tests that use this class must therefore set a start.
        PathBrowser::Selection chosen;
        if (request.start)
            chosen.add(request.start);
        return chosen;
    }
};

} // namespace

TEST(ApplicationEnvironment, ServicesDoNothingUntilAHostInstallsThem)
{
    ApplicationEnvironment environment;
    Alert::Record alert;
    alert.message = "Disk full";
    EXPECT_EQ(environment.getAlertDialog()->show(alert), -1);
    // The idle wait status hands out 0, and the update and end calls below pass that same 0 back,
    // as a caller unaware of the missing host would.
    EXPECT_EQ(environment.getWaitStatus()->beginWait("Copying"), 0);
    environment.getWaitStatus()->updateWait(0, 50);
    environment.getWaitStatus()->endWait(0);
    EXPECT_TRUE(environment.processEvents());
    ICommandManager* commands = environment.getCommandManager();
    // Registering answers 0 and leaves nothing behind: the same category and name are not found
    // afterwards and the count stays at 0.
    EXPECT_EQ(commands->registerCommand("File", "Open"), 0);
    EXPECT_EQ(commands->findCommand("File", "Open"), 0);
    EXPECT_EQ(commands->countCommands(), 0);
    EXPECT_EQ(commands->interpretCommand(1), 0);
    EXPECT_EQ(commands->getCommandKey(1), 0);
    EXPECT_FALSE(environment.getSharedService());
    PathBrowser::Request request;
    // With a start path given, an empty selection must come from the idle browser and not from an
    // empty request.
    request.start = makeObject<FNPath>(u"/x/y.txt", FPath::kFile);
    EXPECT_TRUE(environment.getPathBrowser()->select(request).isEmpty());
}

TEST(ApplicationEnvironment, APathBrowserInstalledAnswersUntilNullRestoresTheEmptyOne)
{
    ApplicationEnvironment environment;
    environment.setPathBrowser(makeObject<ChoosingBrowser>());
    PathBrowser::Request request;
    request.start = makeObject<FNPath>(u"/x/y.txt", FPath::kFile);
    const PathBrowser::Selection chosen = environment.getPathBrowser()->select(request);
    // Stops here if the installed browser was not asked; otherwise the empty result after the
    // reset would prove nothing.
    ASSERT_EQ(chosen.size(), 1u);
    environment.setPathBrowser(nullptr);
    EXPECT_TRUE(environment.getPathBrowser()->select(request).isEmpty());
}

TEST(ApplicationEnvironment, InstallingHoldsOneReferenceAndNullRestoresDoingNothing)
{
    // Declared before the environment so that it is destroyed after it: a dialog still installed
    // when the test ends early can then write its count.
    int destroyed = 0;
    ApplicationEnvironment environment;
    {
        IPtr<Alert::IDialog> dialog = makeObject<CountingDialog>(destroyed);
        environment.setAlertDialog(dialog);
        environment.setAlertDialog(dialog); // already installed: no second reference
        // The local pointer holds one reference and the environment one, so this extra addRef
        // makes three. Had the repeated install counted again, it would be four. The release below
        // takes the extra one back, and leaving the block drops the count to one.
        EXPECT_EQ(dialog->addRef(), 3u);
        dialog->release();
    }
    EXPECT_EQ(destroyed, 0); // the environment keeps it alive
    Alert::Record alert;
    alert.kind = 1;
    EXPECT_EQ(environment.getAlertDialog()->show(alert), 2);

    environment.setAlertDialog(nullptr);
    // The environment held the last reference, so replacing the dialog destroys it at once.
    EXPECT_EQ(destroyed, 1);
    // After null is installed the getter still returns an object, so callers can use it without a
    // null check.
    ASSERT_NE(environment.getAlertDialog(), nullptr);
    EXPECT_EQ(environment.getAlertDialog()->show(alert), -1);
}

TEST(ApplicationEnvironment, EventQueueAnswersProcessEvents)
{
    ApplicationEnvironment environment;
    environment.setEventQueue(makeObject<StoppingQueue>());
    EXPECT_FALSE(environment.processEvents());
    environment.setEventQueue(nullptr);
    EXPECT_TRUE(environment.processEvents());
}

TEST(ApplicationEnvironment, FirstProductInfoSticksAndFindsTheFolders)
{
    // Narrow text is read in the system code page. The byte 8A in the product name becomes an
    // a-umlaut only under Mac Roman.
    SystemCodePageScope restore(SystemCodePage::MacRoman);
    TestSupport::TemporaryFolder data;
    ASSERT_FALSE(data.path().empty());
    // Both variables are set before the product info, because the support and preferences folders
    // computed from it lie under these two temporary folders.
    TestSupport::EnvironmentScope dataHome("XDG_DATA_HOME", data.path().c_str());
    TestSupport::TemporaryFolder config;
    TestSupport::EnvironmentScope configHome("XDG_CONFIG_HOME", config.path().c_str());
    ApplicationEnvironment environment;
    EXPECT_EQ(TestSupport::utf8Of(environment.getProductInfo().productName), "Uninitialized");
    EXPECT_EQ(TestSupport::utf8Of(environment.getProductInfo().productVersion), "Uninitialized");
    EXPECT_EQ(TestSupport::utf8Of(environment.getProductInfo().makerName), "Tressvale");
    // No folder is known until product info arrives.
    EXPECT_TRUE(environment.getFolders().bundleContents.getPosixText().empty());

    ProductInfo first("Remote\x8A", "1.0.8", "third", "Tressvale"); // Mac Roman a-umlaut
    first.fourthText = "fourth";
    environment.setProductInfo(first, "Remote App");
    const ProductInfo& info = environment.getProductInfo();
    EXPECT_TRUE(info.productName.isWide());
    EXPECT_EQ(TestSupport::utf8Of(info.productName), "Remote\xC3\xA4");
    EXPECT_EQ(TestSupport::utf8Of(info.productVersion), "1.0.8");
    EXPECT_EQ(TestSupport::utf8Of(info.fourthText), "fourth");
    EXPECT_EQ(TestSupport::utf8Of(environment.getFolders().applicationName), "Remote App");
    const std::string bundle = getOwnBundle()->getFolder();
    EXPECT_EQ(environment.getFolders().bundleContents.getPosixText(), bundle + "/Contents");
    // The module name is the last component of the bundle path; for /x/Y.bundle the text after the
    // final slash is Y.bundle.
    EXPECT_EQ(environment.getFolders().moduleName.getPosixText(), bundle.substr(bundle.rfind('/') + 1));
    // The support folder is named after the maker, while the preferences folder below is named
    // after the application.
    EXPECT_EQ(environment.getFolders().applicationSupport.getPosixText(), data.path().string() + "/Tressvale");
    EXPECT_EQ(environment.getFolders().applicationPreferences.getPosixText(), config.path().string() + "/Remote App");

    // Name, version, maker and application name all differ here, so a change that slipped through
    // would show in the checks that follow.
    environment.setProductInfo(ProductInfo("Other", "2.0", "", "Else"), "Other App");
    EXPECT_EQ(TestSupport::utf8Of(environment.getProductInfo().productName), "Remote\xC3\xA4");
    EXPECT_EQ(TestSupport::utf8Of(environment.getFolders().applicationName), "Remote App");

    // The fourth text is exempt from the rule that the first info stays, and has its own setter.
    environment.setFourthProductText("later");
    EXPECT_EQ(TestSupport::utf8Of(environment.getProductInfo().fourthText), "later");
}

TEST(ApplicationEnvironment, ProcessHasOneEnvironment)
{
    // Compares addresses, so two equal but separate objects would fail.
    EXPECT_EQ(&ApplicationEnvironment::instance(), &ApplicationEnvironment::instance());
    auto service = std::make_shared<int>(7);
    ApplicationEnvironment environment;
    environment.setSharedService(service);
    EXPECT_EQ(environment.getSharedService(), service);
}
