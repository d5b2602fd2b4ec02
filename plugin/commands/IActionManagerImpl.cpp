/*
 * Answers client requests about the host's commands by turning names into host indices, reading
 * the host's texts and packing them into new records or strings. A call arrives through invoke,
 * which dispatches it to one of the public methods. Each of these checks the manager obtained in
 * the constructor before using the private text helpers, which rely on that check. Results are
 * built in an adopting array held by a smart pointer, and take() hands that reference to the
 * caller at the end.
 */
#include "plugin/commands/IActionManagerImpl.h"

#include "core/base/IHostClasses.h"
#include "core/text/String.h"
#include "objects/CmArray.h"
#include "plugin/commands/ActionRecords.h"
#include "plugin/hostapi/IHostCommandManager.h"
#include "remote/dispatch/DispatchMessage.h"

#include <algorithm>
#include <utility>
#include <vector>

const MetaClass RemoteVUX::IActionManagerImpl::kMetaClass(
    "IActionManagerImpl", nullptr, nullptr, &Remote::Object::kMetaClass);

namespace RemoteVUX {

namespace {

// The 8-bit form of a client's text; empty for none.
std::string narrow(CmString* text)
{
    // Null text and text without an 8-bit form both become an empty string, so callers can use
    // c_str() on the result without a further check.
    if (!text)
        return {};
    const char* units = text->text8();
    return units ? std::string(units) : std::string();
}

std::u16string wideOf(const String& text)
{
    // The units are copied into the returned string before the local String goes, so the result
    // never points into it.
    String copy(text);
    const char16_t* units = copy.text16();
    return units ? std::u16string(units) : std::u16string();
}

// Used for command names, so that they are lowered by the same String routine as the search text
// and the two can be compared unit by unit.
std::u16string lowerWide(const std::string& text)
{
    String lowered(text.c_str());
    lowered.toLower();
    return wideOf(lowered);
}

IPtr<CmArray> newResult()
{
    // Ownership is set before anything is added, so the array takes over the reference each new
    // element is created with.
    auto result = makeObject<CmArray>(IActionManagerImpl::kInitialCapacity);
    result->setOwnership(Ownership::Adopt);
    return result;
}

} // namespace

IActionManagerImpl::IActionManagerImpl(IHostClasses* classes)
{
    // Each early return leaves m_manager null, the state the public methods test for.
    if (!classes)
        return;
    FUnknown* made = nullptr;
    if (classes->createInstance(IHostCommandManager::kClassId, &made) != kResultOk || !made)
        return;
    // The reference from createInstance is adopted here and released at the end of the scope;
    // m_manager keeps the one gained by the query, or stays null if the object lacks the
    // interface.
    IPtr<FUnknown> object = adopt(made);
    m_manager = queryAs<IHostCommandManager>(object.get());
}

IActionManagerImpl::~IActionManagerImpl() = default;

ResultCode IActionManagerImpl::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IActionManager>(this, iid, object))
        return kResultOk;
    return Object::queryInterface(iid, object);
}

Remote::DispatchResult IActionManagerImpl::invoke(Remote::DispatchMessage& message)
{
    if (message.getInterfaceID() != IActionManager::iid)
        return Remote::kDispatchNotHandled;
    return dispatch(message);
}

std::string IActionManagerImpl::unquote(std::string text)
{
    static constexpr std::string_view kQuote = "&quot";
    // The search resumes one past the quote just written, so replaced text is not scanned again.
    // For example, "a&quotb" becomes a"b, with the quote at index 1 and the search going on from
    // index 2.
    for (std::size_t at = text.find(kQuote); at != std::string::npos; at = text.find(kQuote, at + 1))
        text.replace(at, kQuote.size(), "\"");
    return text;
}

// Row by row, previous[j] holds the distance between the units of the longer text read so far and
// the first j units of the shorter. For "abc" and "ab" the rows run 0 1 2, then 1 0 1, then 2 1 0,
// then 3 2 1, and the last entry gives 1.
std::size_t IActionManagerImpl::editDistance(const std::u16string& first, const std::u16string& second)
{
    const std::u16string& longer = first.size() >= second.size() ? first : second;
    const std::u16string& shorter = first.size() >= second.size() ? second : first;
    std::vector<std::size_t> previous(shorter.size() + 1);
    std::vector<std::size_t> current(shorter.size() + 1);
    // Against an empty prefix of the longer text, reaching j units takes j insertions. If the
    // shorter text is empty, the rows have one entry and the result is the longer text's length.
    for (std::size_t j = 0; j <= shorter.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= longer.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= shorter.size(); ++j) {
            const std::size_t substitution = previous[j - 1] + (longer[i - 1] == shorter[j - 1] ? 0 : 1);
            // The three candidates are dropping a unit of the longer text, adding one of the
            // shorter, and keeping or substituting the pair.
            current[j] = std::min({ previous[j] + 1, current[j - 1] + 1, substitution });
        }
        // After the swap the finished row is in previous, which is why the result is read from
        // there; current is overwritten in the next round.
        previous.swap(current);
    }
    return previous[shorter.size()];
}

// Needs a non-null m_manager, as do the three helpers below. A failed call or a null text gives an
// empty string, so a record is still made for that index.
std::string IActionManagerImpl::categoryName(std::int32_t category)
{
    const char* name = nullptr;
    if (m_manager->getCategoryName(category, &name) != kResultOk || !name)
        return {};
    return name;
}

std::u16string IActionManagerImpl::categoryTitle(std::int32_t category)
{
    const char16_t* title = nullptr;
    if (m_manager->getCategoryTitle(category, &title) != kResultOk || !title)
        return {};
    return title;
}

std::string IActionManagerImpl::commandName(std::int32_t category, std::int32_t command)
{
    const char* name = nullptr;
    if (m_manager->getCommandName(category, command, &name) != kResultOk || !name)
        return {};
    return name;
}

std::u16string IActionManagerImpl::commandTitle(std::int32_t category, std::int32_t command)
{
    const char16_t* title = nullptr;
    if (m_manager->getCommandTitle(category, command, &title) != kResultOk || !title)
        return {};
    return title;
}

void IActionManagerImpl::executeAction(CmString* category, CmString* action)
{
    if (!m_manager || !category || !action)
        return;
    // The temporary strings live until the host call returns. Only the action name passes through
    // unquote, and the host's result is dropped, so the client is not told whether the command
    // ran.
    static_cast<void>(m_manager->executeCommand(narrow(category).c_str(), unquote(narrow(action)).c_str()));
}

// The number of elements tells how far the lookup got: none for an unknown category, the category
// title alone for an unknown action, otherwise the category title followed by the action title.
CmContainer* IActionManagerImpl::getTitles(CmString* category, CmString* action)
{
    if (!m_manager || !category || !action)
        return nullptr;
    IPtr<CmArray> result = newResult();
    const std::int32_t categoryIndex = m_manager->findCategory(narrow(category).c_str());
    if (categoryIndex < 0)
        return result.take();
    static_cast<void>(result->add(new CmString(categoryTitle(categoryIndex).c_str()))); // adopted, or released
    const std::int32_t commandIndex = m_manager->findCommand(categoryIndex, narrow(action).c_str());
    if (commandIndex < 0)
        return result.take();
    static_cast<void>(result->add(new CmString(commandTitle(categoryIndex, commandIndex).c_str())));
    return result.take();
}

CmString* IActionManagerImpl::getCategoryTitle(CmString* category)
{
    if (!m_manager || !category)
        return nullptr;
    const std::int32_t index = m_manager->findCategory(narrow(category).c_str());
    if (index < 0)
        return nullptr;
    return new CmString(categoryTitle(index).c_str());
}

CmContainer* IActionManagerImpl::getCategories()
{
    if (!m_manager)
        return nullptr;
    IPtr<CmArray> result = newResult();
    const std::int32_t count = m_manager->countCategories();
    for (std::int32_t index = 0; index < count; ++index)
        static_cast<void>(result->add(new ICategoryImpl(categoryName(index), categoryTitle(index))));
    return result.take();
}

// The caller must have checked m_manager and passed an index the host knows. The category title is
// read once, and the record is copied into each action.
void IActionManagerImpl::addActions(CmContainer& into, std::int32_t category, const std::string& name)
{
    const ICategoryImpl record(name, categoryTitle(category));
    const std::int32_t count = m_manager->countCommands(category);
    for (std::int32_t command = 0; command < count; ++command)
        static_cast<void>(
            into.add(new IActionImpl(record, commandName(category, command), commandTitle(category, command))));
}

CmContainer* IActionManagerImpl::getActions(CmString* category)
{
    if (!m_manager || !category)
        return nullptr;
    IPtr<CmArray> result = newResult();
    const std::string name = narrow(category);
    const std::int32_t index = m_manager->findCategory(name.c_str());
    if (index >= 0)
        addActions(*result, index, name);
    return result.take();
}

// A command matches when its lowered name contains the lowered search text. Exact matches come
// first in host order; the others follow by the edit distance between their title and the search
// text, smallest first. Searching "play" puts a command named "Play" before one named "Playback",
// whatever their titles.
CmContainer* IActionManagerImpl::findActions(CmString* search, std::int64_t)
{
    if (!m_manager)
        return nullptr;
    IPtr<CmArray> result = newResult();
    // An empty text would be found inside every name and return the whole command list, so it ends
    // here with an empty container.
    if (!search || search->isEmpty())
        return result.take();
    // The cut also bounds the row length, and so the cost, of each later editDistance call.
    String needleText(*search, std::min(search->length(), kMaxSearchUnits));
    needleText.toLower();
    const std::u16string needle = wideOf(needleText);

    std::vector<IPtr<IActionImpl>> exact;
    std::vector<std::pair<std::size_t, IPtr<IActionImpl>>> partial;
    const std::int32_t categories = m_manager->countCategories();
    for (std::int32_t category = 0; category < categories; ++category) {
        const ICategoryImpl record(categoryName(category), categoryTitle(category));
        const std::int32_t commands = m_manager->countCommands(category);
        for (std::int32_t command = 0; command < commands; ++command) {
            std::string name = commandName(category, command);
            const std::u16string lowered = lowerWide(name);
            if (lowered != needle && lowered.find(needle) == std::u16string::npos)
                continue;
            // The name is moved into the record only after its lowered copy has been made; the
            // comparisons below use that copy.
            auto action = makeObject<IActionImpl>(record, std::move(name), commandTitle(category, command));
            // For a partial match the distance is computed before emplace_back runs, and the
            // pointer is moved only inside it, so the title can still be read through action.
            if (lowered == needle)
                exact.push_back(std::move(action));
            else
                partial.emplace_back(editDistance(action->title, needle), std::move(action));
        }
    }
    // Only distances are compared and the sort is not stable, so commands at equal distance may
    // come out in any order.
    std::sort(partial.begin(), partial.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (IPtr<IActionImpl>& action : exact)
        static_cast<void>(result->add(action.take())); // adopted, or released
    for (auto& [distance, action] : partial)
        static_cast<void>(result->add(action.take()));
    return result.take();
}

} // namespace RemoteVUX
