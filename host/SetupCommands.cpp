/*
 * Turns console lines starting with "setup" into actions on a device's setup view and answers with
 * the text to print. run() opens the view into m_window, and the other commands work on it until
 * close() resets it. Edits go to the controls through IValue2, and apply() passes them on through
 * the view controller's IApply and has the device save its settings. An Owner object given to the
 * device on opening records that the view was changed, which describe() shows until the edits are
 * applied or the view is closed.
 */
#include "host/SetupCommands.h"

#include "host/HostOperations.h"
#include "host/ViewControl.h"
#include "objects/IValue2.h"
#include "plugin/hostapi/IPlugController.h"
#include "plugin/hostapi/IPlugDevice.h"
#include "plugin/hostapi/ITableControl.h"

#include <cstdio>

namespace {

constexpr const char* kPrefix = "setup";

// A text for one console line: quoted, with quotes, backslashes and control characters escaped,
// so that no text a client chose can pass for a line of the host's own.
std::string quoted(const std::string& text)
{
    std::string line = "\"";
    for (const char c : text) {
        // The unsigned cast keeps bytes from 0x80 up out of the control range where char is
        // signed, so UTF-8 text passes unchanged. A newline comes out as \x0a.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            line += '\\';
            line += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            line += escaped;
        } else {
            line += c;
        }
    }
    return line + "\"";
}

// Asks an object for another interface, giving null when the object is null or refuses. A non-null
// answer carries a reference that the caller must release.
template <typename Interface> Interface* query(FUnknown* object)
{
    void* answer = nullptr;
    if (!object || object->queryInterface(Interface::iid.bytes(), &answer) != kResultOk)
        return nullptr;
    return static_cast<Interface*>(answer);
}

// The 16-bit text of a value, its length asked first.
std::u16string textOf(IValue2& value)
{
    // The first call passes no buffer and only fetches the size. A size of one or less leaves no
    // room for text beside a terminator, so it counts as empty. After the second call the string
    // is cut at its first zero, which drops the terminator and unused space.
    std::int32_t size = 0;
    value.getTextBuffer(nullptr, &size);
    if (size <= 1)
        return {};
    std::u16string text(static_cast<std::size_t>(size), u'\0');
    value.getTextBuffer(text.data(), &size);
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

std::string enabledText(bool enabled)
{
    return enabled ? " (enabled)" : " (disabled)";
}

} // namespace

// The host's object for the device while its view is open: notes that the view has edits.
class SetupCommands::Owner final : public IViewOwner {
public:
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (sameId(iid, FUnknown::iid.bytes()) || sameId(iid, IViewOwner::iid.bytes())) {
            addRef();
            *object = static_cast<IViewOwner*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    std::uint32_t addRef() override { return m_refs.addRef(); }
    std::uint32_t release() override
    {
        // The private destructor leaves this as the way an Owner ends, so it can outlive
        // SetupCommands while someone else still holds a reference.
        return m_refs.release([this] { delete this; });
    }
    void viewChanged(FUnknown*, std::int32_t) override { edited = true; }

    bool edited = false;

private:
    ~Owner() = default;
    RefCounted m_refs;
};

SetupCommands::SetupCommands()
    : m_owner(new Owner)
{ }

SetupCommands::~SetupCommands()
{
    // The view goes first, while the owner it was opened with is still held here.
    close();
    m_owner->release();
}

void SetupCommands::close()
{
    m_window.view.reset();
    m_owner->edited = false;
}

std::optional<std::string> SetupCommands::run(IPlugDevice& device, const std::string& line)
{
    // The prefix must be the whole first word: "setups" is not a setup command and gives nothing,
    // while a bare "setup" goes on with an empty command and gets the usage text.
    if (line.rfind(kPrefix, 0) != 0 || (line.size() > 5 && line[5] != ' '))
        return std::nullopt;
    const std::string command = line.size() > 6 ? line.substr(6) : std::string();
    if (command == "open") {
        // Opening again replaces the current view; its edit mark is cleared before the device
        // receives the owner for the new one.
        close();
        const ResultCode opened = device.createSetupView(m_owner, &m_window);
        if (opened != kResultOk || !m_window.view) {
            // A device may answer with an error and still have filled in a view, so the window is
            // emptied to keep "no view is open" true for later commands.
            m_window.view.reset();
            return "setup: the device opened no view (it answered " + std::to_string(opened) + ")\n";
        }
        return describe(*m_window.view, false);
    }
    // Commands that need a view say that none is open; other words get the list of commands. Past
    // this point m_window.view is set, which set() and apply() rely on.
    if (!m_window.view)
        return command == "close" || command == "show" || command == "apply" || command.rfind("set ", 0) == 0
            ? std::string("setup: no view is open (\"setup open\" opens it)\n")
            : std::string("setup commands: setup open, setup show, setup set NAME VALUE, setup apply, setup close\n");
    if (command == "show")
        return describe(*m_window.view, m_owner->edited);
    if (command == "apply")
        return apply(device);
    if (command == "close") {
        close();
        return std::string("setup view closed\n");
    }
    if (command.rfind("set ", 0) == 0) {
        const std::string rest = command.substr(4);
        // The name ends at the first space and the rest is the value, inner spaces included: "set
        // Title My Song" sets Title to "My Song". Without a second space the value is empty.
        const std::size_t space = rest.find(' ');
        return set(rest.substr(0, space), space == std::string::npos ? std::string() : rest.substr(space + 1));
    }
    return std::string("setup commands: setup open, setup show, setup set NAME VALUE, setup apply, setup close\n");
}

std::string SetupCommands::set(const std::string& name, const std::string& value)
{
    const HeadlessView::Control* control = m_window.view->find(name);
    if (!control)
        return "setup: the view has no control " + quoted(name) + "\n";
    // The query adds a reference, so the refusals below fill in answer instead of returning, and
    // every path reaches the release. An empty answer at the end means the edit was made.
    IValue2* edited = query<IValue2>(control->control);
    if (!edited)
        return "setup: " + name + " has no control behind it\n";
    std::string answer;
    const std::string& element = control->element.element;
    if (element == "Label" || element == "Table") {
        answer = "setup: " + name + " cannot be edited\n";
    } else if (!edited->getStateFlag()) {
        // Checked before any value is looked at, so a disabled control reports that rather than a
        // bad value.
        answer = "setup: " + name + " is disabled\n";
    } else if (element == "Switch") {
        if (value == "0" || value == "1")
            edited->setValue(value == "1" ? 1 : 0);
        else
            answer = "setup: " + name + " takes 0 or 1\n";
    } else if (std::optional<std::u16string> text = utf16Of(value)) {
        edited->setTextEx(text->c_str(), true);
    } else {
        answer = "setup: the text is not UTF-8\n";
    }
    edited->release();
    return answer.empty() ? "setup " + name + " set\n" : answer;
}

std::string SetupCommands::apply(IPlugDevice& device)
{
    // Runs only with a view open. The IApply reference is given back before the device saves its
    // settings.
    IApply* applying = query<IApply>(m_window.view->getController());
    if (!applying)
        return "setup: the view has nothing to apply\n";
    const ResultCode applied = applying->apply();
    applying->release();
    // The host keeps what the view applied with the device's settings at once.
    device.saveSettings(HostOperations::kDeviceSection);
    m_owner->edited = false;
    return applied == kResultOk ? "setup applied\n" : "setup: apply answered " + std::to_string(applied) + "\n";
}

std::string SetupCommands::describe(const HeadlessView& view, bool edited)
{
    std::string lines = std::string("setup view open") + (edited ? " (edited, not applied)" : "") + "\n";
    for (const HeadlessView::Control& control : view.getControls()) {
        const std::string& name = control.element.name;
        IValue2* value = query<IValue2>(control.control);
        if (!value) {
            lines += "setup " + name + ": none\n";
            continue;
        }
        const bool enabled = value->getStateFlag();
        // Only the presence of the interface matters here, so its reference is dropped at once;
        // value still holds the control. Rows can be read only if the control is the host's own
        // ViewControl, and other tables show 0 rows.
        if (ITableControl* table = query<ITableControl>(control.control)) {
            table->release();
            auto* shown = dynamic_cast<ViewControl*>(value);
            const std::int32_t rows = shown ? shown->rowCount() : 0;
            lines += "setup " + name + ": " + std::to_string(rows) + (rows == 1 ? " row" : " rows")
                + enabledText(enabled) + "\n";
            IMatrixDef* source = shown ? shown->dataSource() : nullptr;
            for (std::int32_t row = 0; source && row < rows; ++row) {
                const char16_t* cell = nullptr;
                std::uint8_t connected = 0;
                // A cell counts only if the call succeeds and yields a text; otherwise "none" is
                // printed without quotes, which sets it apart from a cell that really says "none".
                const bool named = source->getCellText(row, "name", &cell) == kResultOk && cell;
                const bool flagged = source->getCellFlag(row, "connected", &connected) == kResultOk;
                lines += "setup " + name + " row " + std::to_string(row) + ": name "
                    + (named ? quoted(utf8Of(cell)) : std::string("none")) + " connected "
                    + (flagged ? std::to_string(connected) : std::string("none")) + "\n";
            }
        } else if (control.element.secret) {
            // Tested before the integer and text branches, so a secret value never reaches the
            // console; only its enabled state is shown.
            lines += "setup " + name + ": (hidden)" + enabledText(enabled) + "\n";
        } else if (value->getType() == IValue::kInteger) {
            lines += "setup " + name + ": " + std::to_string(value->getValue()) + enabledText(enabled) + "\n";
        } else {
            lines += "setup " + name + ": " + quoted(utf8Of(textOf(*value))) + enabledText(enabled) + "\n";
        }
        value->release();
    }
    return lines;
}

std::string SetupCommands::utf8Of(const std::u16string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // The pair test also checks that a next unit exists, so a high surrogate at the end of the
        // text falls through to U+FFFD.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD; // a lone surrogate
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Four bytes carry 3 + 6 + 6 + 6 bits: 0x1F600 becomes F0 9F 98 80.
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::optional<std::u16string> SetupCommands::utf16Of(const std::string& text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
        // The last byte of the sequence has to lie inside the text, so a character cut off at the
        // end is refused before its missing bytes are read.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size() + (extra == 0 ? 1 : 0))
            return std::nullopt;
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point are no UTF-8.
        static constexpr char32_t kLeast[] = { 0, 0x80, 0x800, 0x10000 };
        // The length used must be needed: C0 AF decodes to 0x2F, which is below kLeast[1] = 0x80
        // and is refused.
        if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
            return std::nullopt;
        if (c >= 0x10000) {
            // Splits a code point above 0xFFFF into a surrogate pair: 0x1F600 - 0x10000 = 0xF600,
            // giving D83D and DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}
