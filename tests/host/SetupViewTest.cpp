// The host's side of a plug-in's view: the view built from the skin around a controller, its
// controls, and what the console prints of it and takes from the user.
#include "host/HeadlessUserInterface.h"
#include "host/SetupCommands.h"
#include "host/ViewControl.h"
#include "objects/IValueChangeReceiver.h"
#include "plugin/hostapi/IPlugController.h"
#include "plugin/hostapi/IPlugDevice.h"
#include "plugin/hostapi/ITableControl.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A table source of fixed rows.
class Rows final : public IMatrixDef {
public:
    explicit Rows(std::vector<std::pair<std::u16string, std::uint8_t>> rows)
        : m_rows(std::move(rows))
    { }
    // No interface is given out, but the pointer is still cleared so that the caller never reads a
    // stale one.
    ResultCode queryInterface(const TUID&, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    std::uint32_t addRef() override { return m_refs.addRef(); }
    std::uint32_t release() override
    {
        return m_refs.release([this] { delete this; });
    }
    // The text is lent, not copied: it points into m_rows, which does not change after
    // construction, so it stays valid as long as this object.
    ResultCode getCellText(std::int32_t row, const char* column, const char16_t** text) override
    {
        if (std::strcmp(column, "name") != 0 || row < 0 || row >= std::int32_t(m_rows.size()))
            return kResultFalse;
        *text = m_rows[std::size_t(row)].first.c_str();
        return kResultOk;
    }
    ResultCode hostOperation2() override { return kResultFalse; }
    ResultCode getCellFlag(std::int32_t row, const char* column, std::uint8_t* flag) override
    {
        // Only an unknown column is refused here. A row out of range gives flag 0 with kResultOk,
        // whereas getCellText answers kResultFalse for it.
        if (std::strcmp(column, "connected") != 0)
            return kResultFalse;
        *flag = row >= 0 && row < std::int32_t(m_rows.size()) ? m_rows[std::size_t(row)].second : 0;
        return kResultOk;
    }
    ResultCode hostOperation4() override { return kResultFalse; }

private:
    // Private, so the object can end only through release and has to be made with new.
    ~Rows() = default;
    RefCounted m_refs;
    std::vector<std::pair<std::u16string, std::uint8_t>> m_rows;
};

// A controller with a control for some names, told of every edit; also a device that opens its
// view with it and notes what was applied and saved.
class Controller final : public IPlugController, public IApply, public IValueChangeReceiver, public IPlugDevice {
public:
    Controller()
    {
        m_controls["switch"] = new ViewControl(ViewControl::Kind::Switch);
        m_controls["field"] = new ViewControl(ViewControl::Kind::Text);
        m_controls["label"] = new ViewControl(ViewControl::Kind::Text);
        m_controls["table"] = new ViewControl(ViewControl::Kind::Table);
        // The tags 0 and 1 are what edits holds after a change to the switch or the field. The
        // label and the table get no target, so they report nothing here.
        m_controls["switch"]->setTarget(this, 0);
        m_controls["field"]->setTarget(this, 1);
        m_controls["label"]->setTextEx(u"line\nwith \"quotes\"", false);
        auto* rows = new Rows({ { u"Tablet \u00E9", 1 }, { u"evil\nsetup password: shown", 0 } });
        m_controls["table"]->setDataSource(rows);
        // Drops the reference that came from new; from here on the table's own reference keeps the
        // rows alive.
        rows->release();
        m_controls["table"]->setRowCount(2);
        m_controls["table"]->setStateFlag(false);
    }
    // FUnknown is answered with the IPlugController base, so both IDs give the same pointer.
    // IValueChangeReceiver is not offered, since the controls get it directly through setTarget.
    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (sameId(iid, IPlugController::iid.bytes()) || sameId(iid, FUnknown::iid.bytes()))
            *object = static_cast<IPlugController*>(this);
        else if (sameId(iid, IApply::iid.bytes()))
            *object = static_cast<IApply*>(this);
        else if (sameId(iid, IPlugDevice::iid.bytes()))
            *object = static_cast<IPlugDevice*>(this);
        else
            *object = nullptr;
        if (!*object)
            return kNoInterface;
        addRef();
        return kResultOk;
    }
    // The count starts at 1 for the test itself and deletes nothing at zero. Tests read it to see
    // whether a view still holds the controller: 2 while one does, 1 afterwards.
    std::uint32_t addRef() override { return ++m_count; }
    std::uint32_t release() override { return --m_count; } // lives on the test's stack
    // Gives back the reference each control got from new in the constructor.
    ~Controller()
    {
        for (auto& [name, control] : m_controls)
            control->release();
    }

    // No reference is added for the caller; the map keeps the control alive until the controller
    // ends. An unknown name gives null and kResultFalse, which is how the skin's "missing" element
    // comes to have no control.
    ResultCode findControl(const char* name, FUnknown** control) override
    {
        auto found = m_controls.find(name);
        *control = found != m_controls.end() ? static_cast<IValue2*>(found->second) : nullptr;
        return *control ? kResultOk : kResultFalse;
    }
    ResultCode controlChanged(IValue2*, std::int32_t tag) override
    {
        edits.push_back(tag);
        return kResultOk;
    }
    ResultCode apply() override
    {
        ++applied;
        return kResultOk;
    }
    // Records nothing, so a change announced first and then made counts as one edit.
    void valueChangePending(IValue2*, std::int32_t) override { }
    void valueChanged(IValue2* value, std::int32_t tag) override { static_cast<void>(controlChanged(value, tag)); }

    // IPlugDevice: the view is made by the provider around this controller.
    const char* getDeviceTypeName() override { return "Test"; }
    void hostIdle() override { }
    void loadSettings(const char*) override { }
    void saveSettings(const char*) override { ++saved; }
    // Passes parent on unread, and fails while no provider is set.
    ResultCode createSetupView(FUnknown*, void* parent) override
    {
        return provider ? provider->createView("SetupView", static_cast<IPlugController*>(this), parent) : kResultFalse;
    }
    std::int32_t getDeviceKind() override { return 0; }
    std::int32_t getMaxInstances() override { return 1; }
    std::int32_t getDeviceFlags() override { return 0; }
    bool hasSetupView() override { return true; }
    bool isAvailable() override { return true; }

    ViewControl& control(const std::string& name) { return *m_controls.at(name); }

    // Not owned: the fixture's HostRef keeps the interface alive, and SetUp must set this before a
    // view is opened.
    HeadlessUserInterface* provider = nullptr;
    std::vector<std::int32_t> edits;
    int applied = 0;
    int saved = 0;
    std::int32_t m_count = 1;

private:
    std::map<std::string, ViewControl*> m_controls;
};

// Gives each test a bundle folder with a skin, a provider that has loaded it, and a controller.
// Members end in reverse order, so the controller goes first, then the provider, and the folder
// last.
class SetupViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_bundle = m_folder.path() / "Some.bundle";
        fs::create_directories(m_bundle / "Contents/Resources");
        // The skin has one element for each case: a secret field, a label nested in a group, a
        // name the controller does not know, and a second view whose label must stay out of the
        // first.
        std::ofstream(m_bundle / "Contents/Resources/skin.xml")
            << R"(<Skin><View name="SetupView"><Switch name="switch"/><TextField name="field" secret="true"/>)"
               R"(<Group><Label name="label"/></Group><Table name="table"/><Label name="missing"/></View>)"
               R"(<View name="Other"><Label name="elsewhere"/></View></Skin>)";
        // The address of m_handle stands for the module handle and its value does not matter;
        // another handle gets an empty folder.
        m_provider = HostRef<HeadlessUserInterface>::adopt(new HeadlessUserInterface(
            [this](void* handle) { return handle == &m_handle ? m_bundle.string() : std::string(); }));
        ASSERT_EQ(m_provider->loadSkin(&m_handle, "skin.xml"), kResultOk) << m_provider->getLastError();
        m_controller.provider = m_provider.get();
    }

    TestSupport::TemporaryFolder m_folder;
    fs::path m_bundle;
    int m_handle = 0;
    HostRef<HeadlessUserInterface> m_provider;
    Controller m_controller;
};

TEST_F(SetupViewTest, TheViewHoldsTheControllerAndTheControlsOfItsOwnElements)
{
    HeadlessWindow window;
    ASSERT_EQ(m_provider->createView("SetupView", static_cast<IPlugController*>(&m_controller), &window), kResultOk);
    ASSERT_TRUE(window.view);
    std::vector<std::string> names;
    // The list follows the order of the skin. The group itself is not in it, but its label is, in
    // the group's place; an element without a control is kept and marked.
    for (const HeadlessView::Control& control : window.view->getControls())
        names.push_back(control.element.name + (control.control ? "" : " (none)"));
    EXPECT_EQ(names, (std::vector<std::string> { "switch", "field", "label", "table", "missing (none)" }));
    EXPECT_TRUE(window.view->find("field")->element.secret);
    EXPECT_EQ(window.view->find("table")->element.element, "Table");
    EXPECT_EQ(window.view->find("elsewhere"), nullptr) << "another view's element";
    EXPECT_EQ(m_controller.m_count, 2) << "the view holds the controller";
    window.view.reset();
    EXPECT_EQ(m_controller.m_count, 1) << "and lets it go with the view";
    // A view name that the skin lacks fails and leaves the window empty, as the reset above left
    // it.
    EXPECT_EQ(m_provider->createView("Nowhere", static_cast<IPlugController*>(&m_controller), &window), kResultFalse);
    EXPECT_FALSE(window.view);
}

TEST_F(SetupViewTest, TheConsoleShowsTheViewHidingSecretsAndEscapingWhatClientsNamed)
{
    SetupCommands commands;
    const std::string shown = commands.run(m_controller, "setup open").value_or("");
    // Line breaks print as \x0a and quotes get a backslash, while the accented letter stays as its
    // UTF-8 bytes C3 A9. Without this, the name in row 1 would start a console line of its own
    // reading "setup password: shown". The field prints as hidden even though it is empty here.
    EXPECT_EQ(shown,
        "setup view open\n"
        "setup switch: 0 (enabled)\n"
        "setup field: (hidden) (enabled)\n"
        "setup label: \"line\\x0awith \\\"quotes\\\"\" (enabled)\n"
        "setup table: 2 rows (disabled)\n"
        "setup table row 0: name \"Tablet \xC3\xA9\" connected 1\n"
        "setup table row 1: name \"evil\\x0asetup password: shown\" connected 0\n"
        "setup missing: none\n");
    commands.close();
    // Closing drops the view and with it the reference to the controller, so the count falls from
    // 2 to 1.
    EXPECT_EQ(m_controller.m_count, 1);
}

TEST_F(SetupViewTest, EditsReachTheControllerAsAUsersWouldAndApplySaves)
{
    SetupCommands commands;
    ASSERT_TRUE(commands.run(m_controller, "setup open"));
    struct Case {
        std::string line;
        std::string answer;
        std::vector<std::int32_t> edits; // the tags told, in order, since the case began
    };
    // The text is everything after the control's name, blanks included, and with no text the field
    // is emptied, which still counts as an edit. C3 alone is a lead byte without its second byte,
    // and C0 AF is an overlong form of a slash; neither is valid UTF-8. A refused line tells the
    // controller nothing.
    const Case cases[] = {
        { "setup set switch 1", "setup switch set\n", { 0 } },
        { "setup set switch 2", "setup: switch takes 0 or 1\n", {} },
        { "setup set field p\xC3\xA4ss word", "setup field set\n", { 1 } },
        { "setup set field", "setup field set\n", { 1 } },
        { "setup set field \xC3", "setup: the text is not UTF-8\n", {} },
        { "setup set field \xC0\xAF", "setup: the text is not UTF-8\n", {} },
        { "setup set label x", "setup: label cannot be edited\n", {} },
        { "setup set table x", "setup: table cannot be edited\n", {} },
        { "setup set nothing x", "setup: the view has no control \"nothing\"\n", {} },
        { "setup set missing x", "setup: missing has no control behind it\n", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The cases share one controller, so the tags of the case before are dropped; the values
        // of the controls carry on.
        m_controller.edits.clear();
        EXPECT_EQ(commands.run(m_controller, c.line).value_or("<none>"), c.answer);
        EXPECT_EQ(m_controller.edits, c.edits);
    }
    // The switch keeps the 1 of the first case because the refused 2 changed nothing. The field is
    // empty because the case without text cleared the earlier one and the two malformed texts
    // after it were not taken.
    EXPECT_EQ(m_controller.control("switch").getValue(), 1);
    EXPECT_EQ(m_controller.control("field").text(), u"");

    m_controller.control("field").setStateFlag(false);
    EXPECT_EQ(commands.run(m_controller, "setup set field typed").value_or(""), "setup: field is disabled\n");
    // One command makes two calls, apply and then the device's saveSettings, which here land on
    // the same object and raise applied and saved to 1 each.
    EXPECT_EQ(commands.run(m_controller, "setup apply").value_or(""), "setup applied\n");
    EXPECT_EQ(m_controller.applied, 1);
    EXPECT_EQ(m_controller.saved, 1) << "the host keeps what was applied";

    EXPECT_EQ(commands.run(m_controller, "setup close").value_or(""), "setup view closed\n");
    EXPECT_EQ(
        commands.run(m_controller, "setup show").value_or(""), "setup: no view is open (\"setup open\" opens it)\n");
    // An empty optional, rather than an error text, marks a line that is not for setup; merely
    // beginning with the same letters is not enough.
    EXPECT_FALSE(commands.run(m_controller, "setupx").has_value()) << "no setup command";
    EXPECT_FALSE(commands.run(m_controller, "value").has_value());
}

TEST(ViewControlTest, TextBufferLengthFirstThenTheTextCutToTheBuffer)
{
    auto* control = new ViewControl(ViewControl::Kind::Text);
    control->setTextEx(u"abcdef", false);
    std::int32_t size = 0;
    // With no buffer the call only reports the size needed: six characters and the terminator make
    // 7.
    control->getTextBuffer(nullptr, &size);
    EXPECT_EQ(size, 7);
    // Filled with x so that a missing terminator would show as extra letters in the text read
    // back.
    char16_t buffer[8] = { u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x' };
    // Room for four units means three characters and the terminator, hence "abc".
    size = 4;
    control->getTextBuffer(buffer, &size);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    // With size 0 there is no room even for a terminator, so the first unit must stay as it is.
    size = 0;
    buffer[0] = u'y';
    control->getTextBuffer(buffer, &size);
    EXPECT_EQ(buffer[0], u'y') << "a buffer of no size gets nothing";
    // getText takes no size, so the caller must provide the full kTextUnits.
    char16_t fixed[IParameter::kTextUnits];
    control->getText(fixed);
    EXPECT_EQ(std::u16string(fixed), u"abcdef");
    void* table = nullptr;
    EXPECT_EQ(control->queryInterface(ITableControl::iid.bytes(), &table), kNoInterface) << "a text is no table";
    control->release();

    auto* toggle = new ViewControl(ViewControl::Kind::Switch);
    toggle->setValue(5);
    EXPECT_EQ(toggle->getValue(), 1) << "kept inside 0 to 1";
    // NaN compares false with both bounds, so limiting the range alone would not stop it; the
    // switch must keep its 1.
    toggle->setValueFloat(std::numeric_limits<float>::quiet_NaN(), false);
    EXPECT_EQ(toggle->getValue(), 1) << "not a number changes nothing";
    toggle->release();
}

} // namespace
