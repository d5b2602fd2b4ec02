/*
 * Answers a client's questions about a tree of ref-counted devices: their children, numbers,
 * paths, texts and values. Lists and devices hold the tree weakly, so calls that need it lock that
 * pointer first and fall back to null, zero or a bare name once the tree is gone. One
 * non-recursive mutex guards children and parent pointers, so code holding it must not call path()
 * or another method that locks it. Texts and paths go out through buffers the tree owns. Removal
 * unlinks a device, notifies its subtree, then drops its children.
 */
#include "host/HostDevices.h"

#include "core/base/IDependent.h"
#include "core/base/IUpdateHandler.h"
#include "host/FreeValue.h"
#include "host/HostProjectObjects.h"

#include <algorithm>
#include <thread>

namespace {

// On success the caller owns one added reference; on a miss *out is set to null, so no stale
// pointer is left in it.
template <typename Object> ResultCode answer(Object* object, FUnknown* answered, void** out)
{
    *out = answered;
    if (!answered)
        return kNoInterface;
    object->addRef();
    return kResultOk;
}

std::string noSuchIndex(const std::string& asked, std::int32_t index)
{
    return "host: no such index " + std::to_string(index) + " asked of " + asked;
}

// Turns each char into one UTF-16 unit without decoding anything, which suits ASCII text only.
std::u16string wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

} // namespace

// Kept weak because the tree owns the devices and they own their meter lists: a strong pointer
// back would form a cycle that never frees.
HostMeterList::HostMeterList(std::shared_ptr<HostDeviceTree> tree)
    : m_tree(tree)
{ }

HostMeterList::~HostMeterList() = default;

ResultCode HostMeterList::queryInterface(const TUID& iid, void** object)
{
    const bool known = sameId(iid, FUnknown::iid.bytes()) || sameId(iid, IHostMeterList::iid.bytes());
    return answer(this, known ? this : nullptr, object);
}

std::uint32_t HostMeterList::release()
{
    // The destructor is private, so the deletion is handed to the counter as a lambda written
    // inside the class.
    return m_refs.release([this] { delete this; });
}

void HostMeterList::addMeter(float reading)
{
    auto meter = HostRef<HostMeter>::adopt(new HostMeter);
    meter->setReading(reading);
    // No lock guards this vector, so meters have to be added during setup, before clients read the
    // list.
    m_meters.push_back(meter);
}

std::int32_t HostMeterList::getMeterCount()
{
    return static_cast<std::int32_t>(m_meters.size());
}

FUnknown* HostMeterList::getMeter(std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_meters.size()) {
        if (std::shared_ptr<HostDeviceTree> tree = m_tree.lock())
            tree->log(noSuchIndex("a meter list", index));
        return nullptr;
    }
    // Borrowed: no reference is added here, unlike in getValue, so the pointer is good only while
    // something keeps the meter.
    return m_meters[static_cast<std::size_t>(index)].get();
}

// The number is drawn from the tree at construction and never changes. The counter is raised
// before it is read, so the first device gets 1, which leaves 0 free to mean "none" in getNumberAt
// and getNumberFor.
HostDevice::HostDevice(std::shared_ptr<HostDeviceTree> tree, std::string name, std::u16string title)
    : m_tree(tree)
    , m_name(std::move(name))
    , m_title(std::move(title))
    , m_number(tree ? tree->nextNumber() : 0)
{ }

HostDevice::~HostDevice() = default;

ResultCode HostDevice::queryInterface(const TUID& iid, void** object)
{
    const bool known = sameId(iid, FUnknown::iid.bytes()) || sameId(iid, IHostDevice::iid.bytes());
    return answer(this, known ? this : nullptr, object);
}

std::uint32_t HostDevice::release()
{
    return m_refs.release([this] { delete this; });
}

void HostDevice::addChild(HostDevice* child)
{
    std::shared_ptr<HostDeviceTree> tree = m_tree.lock();
    if (!tree)
        return;
    std::lock_guard locked(tree->lock());
    // The slot gets a reference of its own and the caller keeps his. The way back to the parent is
    // a plain pointer, since a counted one would keep both alive forever.
    if (child) {
        child->addRef();
        child->m_parent = this;
    }
    m_children.push_back(HostRef<HostDevice>::adopt(child));
}

HostMeterList& HostDevice::addMeterList()
{
    // Made once: a second call gives back the same list, with the meters already in it.
    if (!m_meters)
        m_meters = HostRef<HostMeterList>::adopt(new HostMeterList(m_tree.lock()));
    return *m_meters.get();
}

std::string HostDevice::path() const
{
    std::shared_ptr<HostDeviceTree> tree = m_tree.lock();
    if (!tree)
        return m_name;
    // Held for the whole climb, so that remove cannot clear a parent pointer halfway. A caller
    // that already holds this lock would deadlock here.
    std::lock_guard locked(tree->lock());
    std::string path = m_name;
    for (const HostDevice* above = m_parent; above; above = above->m_parent)
        path = above->m_name + "/" + path;
    return path;
}

const char* HostDevice::getName()
{
    return m_name.c_str();
}

const char16_t* HostDevice::getTitle()
{
    std::shared_ptr<HostDeviceTree> tree = m_tree.lock();
    // The 2 only identifies this getter in the overlap report; the other text getters pass 5, 10
    // and 11.
    return tree ? tree->shareText(m_title, 2) : nullptr;
}

std::int32_t HostDevice::getNumber()
{
    return m_number;
}

std::int32_t HostDevice::getNumberAt(std::int32_t index)
{
    std::shared_ptr<HostDeviceTree> tree = m_tree.lock();
    if (!tree)
        return 0;
    std::lock_guard locked(tree->lock());
    // An empty slot counts as no child, and a wrong index is not logged, unlike in getChild. In
    // the sample mixer, index 1 is the empty slot and gives 0.
    if (index < 0 || static_cast<std::size_t>(index) >= m_children.size()
        || !m_children[static_cast<std::size_t>(index)])
        return 0;
    return m_children[static_cast<std::size_t>(index)]->m_number;
}

const char16_t* HostDevice::getTextAt(std::int32_t index)
{
    std::shared_ptr<HostDeviceTree> tree = m_tree.lock();
    if (!tree)
        return nullptr;
    const bool known = index >= 0 && static_cast<std::size_t>(index) < texts.size();
    // An unknown index still goes through the buffer, so the caller gets a pointer to an empty
    // text, not null, and the text shared before is overwritten.
    return tree->shareText(known ? texts[static_cast<std::size_t>(index)] : std::u16string(), 5);
}

FUnknown* HostDevice::getValue(const char* name)
{
    if (!name)
        return nullptr;
    const std::string asked = name;
    // Without a meter list the name "meter" falls through to the next test and answers null.
    if (asked == "meter" && m_meters) {
        m_meters->addRef();
        return m_meters.get();
    }
    if (asked != "volume")
        return nullptr;
    std::shared_ptr<HostDeviceTree> tree = m_tree.lock();
    if (!tree)
        return nullptr;
    // Keeps two threads from each making a volume: the first caller creates it, and later callers
    // get the same object with one more reference.
    std::lock_guard locked(m_valueLock);
    if (!m_volume)
        m_volume = HostRef<FreeValue>::adopt(HostValues::make(tree->values(), tree->updateHandler()));
    if (!m_volume)
        return nullptr;
    m_volume->addRef();
    // The cast settles which base the FUnknown pointer is reached through.
    return static_cast<IValue2*>(m_volume.get());
}

FUnknown* HostDevice::getValueAt(std::int32_t index)
{
    if (index == 0)
        return getValue("volume");
    // The host has no count of values: only a negative index is a caller's mistake.
    if (index < 0)
        if (std::shared_ptr<HostDeviceTree> tree = m_tree.lock())
            tree->log(noSuchIndex("the values of " + path(), index));
    return nullptr;
}

std::int32_t HostDevice::getChildCount()
{
    std::shared_ptr<HostDeviceTree> tree = m_tree.lock();
    if (!tree)
        return 0;
    std::lock_guard locked(tree->lock());
    // Empty slots are counted too, so the sample mixer answers 3 although it has two child
    // devices.
    return static_cast<std::int32_t>(m_children.size());
}

FUnknown* HostDevice::getChild(std::int32_t index)
{
    std::shared_ptr<HostDeviceTree> tree = m_tree.lock();
    if (!tree)
        return nullptr;
    {
        // The inner block ends the lock before the log line is built, because path() takes the
        // same mutex. An empty slot is a valid index and returns null from here without a log
        // line. The pointer is borrowed.
        std::lock_guard locked(tree->lock());
        if (index >= 0 && static_cast<std::size_t>(index) < m_children.size())
            return m_children[static_cast<std::size_t>(index)].get();
    }
    tree->log(noSuchIndex("the children of " + path(), index));
    return nullptr;
}

const char* HostDevice::getPath()
{
    std::shared_ptr<HostDeviceTree> tree = m_tree.lock();
    return tree ? tree->sharePath(path(), 10) : nullptr;
}

const char16_t* HostDevice::getTextAtPair(std::int32_t first, std::int32_t second)
{
    std::shared_ptr<HostDeviceTree> tree = m_tree.lock();
    if (!tree)
        return nullptr;
    return tree->shareText(wide(m_name + " " + std::to_string(first) + "," + std::to_string(second)), 11);
}

HostDeviceList::HostDeviceList(std::shared_ptr<HostDeviceTree> tree)
    : m_tree(tree)
{ }

ResultCode HostDeviceList::queryInterface(const TUID& iid, void** object)
{
    // The list is asked for by its class id, which serves as its interface id here.
    const bool known = sameId(iid, FUnknown::iid.bytes()) || sameId(iid, IHostDeviceList::kClassId.bytes());
    return answer(this, known ? this : nullptr, object);
}

std::uint32_t HostDeviceList::release()
{
    return m_refs.release([this] { delete this; });
}

std::int32_t HostDeviceList::getDeviceCount()
{
    std::shared_ptr<HostDeviceTree> tree = m_tree.lock();
    return tree ? static_cast<std::int32_t>(tree->topLevel().size()) : 0;
}

FUnknown* HostDeviceList::getDevice(std::int32_t index)
{
    std::shared_ptr<HostDeviceTree> tree = m_tree.lock();
    if (!tree)
        return nullptr;
    // The tree keeps its devices: the one handed out stays while it is in the tree.
    const std::vector<HostRef<HostDevice>> devices = tree->topLevel();
    if (index >= 0 && static_cast<std::size_t>(index) < devices.size())
        return devices[static_cast<std::size_t>(index)].get();
    tree->log(noSuchIndex("the device list", index));
    return nullptr;
}

std::int32_t HostDeviceList::getNumberFor(const char* name)
{
    std::shared_ptr<HostDeviceTree> tree = m_tree.lock();
    if (!tree || !name)
        return 0;
    // Counted before the search, so a name that matches nothing still adds one.
    tree->countNumberFor();
    for (const HostRef<HostDevice>& device : tree->topLevel())
        if (device->name() == name)
            return device->getNumber();
    return 0;
}

FUnknown* HostDeviceList::getDeviceFor(const char* name, std::int32_t index)
{
    std::shared_ptr<HostDeviceTree> tree = m_tree.lock();
    if (!tree || !name)
        return nullptr;
    std::int32_t passed = 0;
    // The counter moves only when the name matches. With two top-level devices of one name, index
    // 1 skips the first (0 is not 1, then it becomes 1) and returns the second. A negative index
    // matches none.
    for (const HostRef<HostDevice>& device : tree->topLevel())
        if (device->name() == name && passed++ == index)
            return device.get();
    return nullptr;
}

HostDeviceTree::HostDeviceTree(IUpdateHandler* updateHandler, std::shared_ptr<HostValues> values)
    : m_updateHandler(updateHandler)
    , m_values(std::move(values))
{ }

HostDeviceTree::~HostDeviceTree()
{
    // The devices' own references go; a device a caller still holds lives on without its tree.
    std::vector<HostRef<HostDevice>> going;
    {
        // The swap only empties the member; the references are dropped when the function ends,
        // after the lock is released.
        std::lock_guard locked(m_lock);
        going.swap(m_topLevel);
    }
}

void HostDeviceTree::fillWithSample()
{
    {
        // The lock covers just the flag. It must be free again before the building starts, since
        // addChild and addTopLevel take it themselves.
        std::lock_guard locked(m_lock);
        if (m_filled)
            return;
        m_filled = true;
    }
    std::shared_ptr<HostDeviceTree> self = shared_from_this();
    // Adopts the one reference makeDevice returns. Adding the device takes a second one, so the
    // local reference can go at the end of its scope.
    auto device
        = [&](const char* name, const char16_t* title) { return HostRef<HostDevice>::adopt(makeDevice(name, title)); };

    // Numbers follow the order of making, not the place in the tree: in a fresh tree Mixer is 1,
    // Channel 1 is 2, Channel 2 is 3 and the backslashed device is 4.
    HostRef<HostDevice> mixer = device("Mixer", u"Main Mixer");
    mixer->texts = { u"Left", u"Right" };
    static_cast<void>(mixer->addMeterList()); // a meter list without meters
    HostRef<HostDevice> first = device("Channel 1", u"Channel One");
    first->texts = { u"Input 1" };
    HostMeterList& meters = first->addMeterList();
    meters.addMeter(1.0f);
    meters.addMeter(0.0f);
    HostRef<HostDevice> second = device("Channel 2", u"Channel Two");
    mixer->addChild(first.get());
    mixer->addChild(nullptr); // the host has nothing in this slot
    mixer->addChild(second.get());
    addTopLevel(mixer.get());

    HostRef<HostDevice> slashed = device("a\\b", u"Backslashed");
    // The names cover awkward cases: a backslash, which does not separate path parts, and two
    // equal siblings, of which a path reaches only the first.
    for (const char* name : { "x\\y", "Dup", "Dup", "case" }) {
        HostRef<HostDevice> child = device(name, wide(name).c_str());
        slashed->addChild(child.get());
    }
    addTopLevel(slashed.get());
}

HostDevice* HostDeviceTree::makeDevice(std::string name, std::u16string title)
{
    // shared_from_this needs the tree to be owned by a shared_ptr already. The new device has its
    // number but belongs to no level until it is added.
    return new HostDevice(shared_from_this(), std::move(name), std::move(title));
}

void HostDeviceTree::addTopLevel(HostDevice* device)
{
    // Null is refused here, so code walking the top level can use its entries unchecked; child
    // slots may be empty and need the test.
    if (!device)
        return;
    device->addRef();
    std::lock_guard locked(m_lock);
    m_topLevel.push_back(HostRef<HostDevice>::adopt(device));
}

std::vector<HostRef<HostDevice>> HostDeviceTree::topLevel() const
{
    std::lock_guard locked(m_lock);
    return m_topLevel;
}

// The caller must hold the tree's lock. Each level is searched for the first device of the name,
// without going back to try a later twin. "Mixer/Channel 2" takes "Mixer" from the top level, then
// continues at position 6 among its children and returns Channel 2.
HostRef<HostDevice> HostDeviceTree::findLocked(const std::string& path) const
{
    std::vector<HostRef<HostDevice>> level = m_topLevel;
    std::size_t from = 0;
    while (true) {
        const std::size_t slash = path.find('/', from);
        const std::string name = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        HostRef<HostDevice> found;
        for (const HostRef<HostDevice>& device : level)
            if (device && device->m_name == name) {
                found = device;
                break;
            }
        if (!found || slash == std::string::npos)
            return found;
        level = found->m_children;
        from = slash + 1;
    }
}

// Works on a copy of the children and sends the notices without the lock, so a dependent may call
// the device's getters in reply. For the sample mixer the order is Channel 1, Channel 2, Mixer.
void HostDeviceTree::tellGoing(HostDevice& device)
{
    std::vector<HostRef<HostDevice>> children;
    {
        std::lock_guard locked(m_lock);
        children = device.m_children;
    }
    for (HostRef<HostDevice>& child : children)
        if (child)
            tellGoing(*child.get());
    // Set before the notice, so that a dependent asking isRemoved during it already hears true.
    device.m_removed.store(true);
    if (m_updateHandler)
        static_cast<void>(
            m_updateHandler->triggerUpdates(static_cast<IHostDevice*>(&device), IDependent::kMessageDestroyed));
}

bool HostDeviceTree::remove(const std::string& path)
{
    HostRef<HostDevice> device;
    {
        std::lock_guard locked(m_lock);
        device = findLocked(path);
        if (!device)
            return false;
        // A null parent marks a top-level device. The slot is found by pointer, not by name, so
        // the device erased is exactly the one the path led to.
        std::vector<HostRef<HostDevice>>& siblings = device->m_parent ? device->m_parent->m_children : m_topLevel;
        const auto slot = std::find_if(siblings.begin(), siblings.end(),
            [&](const HostRef<HostDevice>& sibling) { return sibling.get() == device.get(); });
        if (slot != siblings.end())
            siblings.erase(slot);
        // From here the device is the top of its own path: while the notices for "Mixer/Channel 1"
        // run, its path() gives "Channel 1".
        device->m_parent = nullptr;
    }
    // Going-away notices before the host lets go: whoever follows the devices forgets them first.
    tellGoing(*device.get());
    // Declared outside the lock so the children are released after it is free. Their parent
    // pointers are cleared because a child may be held elsewhere and outlive this device.
    std::vector<HostRef<HostDevice>> subtree;
    {
        std::lock_guard locked(m_lock);
        subtree.swap(device->m_children);
        for (HostRef<HostDevice>& child : subtree)
            if (child)
                child->m_parent = nullptr;
    }
    return true;
}

void HostDeviceTree::setLog(Log log)
{
    std::lock_guard locked(m_logLock);
    m_log = std::move(log);
}

std::vector<std::string> HostDeviceTree::logLines() const
{
    std::lock_guard locked(m_logLock);
    return m_logLines;
}

void HostDeviceTree::log(const std::string& line)
{
    Log listener;
    {
        std::lock_guard locked(m_logLock);
        if (m_logLines.size() >= kMaxLogLines)
            m_logLines.erase(m_logLines.begin());
        m_logLines.push_back(line);
        // The listener is copied and called outside the lock, so it may itself log or call setLog.
        // A call already under way can therefore still reach a listener that was just replaced.
        listener = m_log;
    }
    if (listener)
        listener(line);
}

// Detects overlaps but does not prevent them: the second caller is logged and then goes on. Texts
// and paths share one counter, so a path call during a text call is reported too.
void HostDeviceTree::enterShared(std::int32_t operation)
{
    // The previous operation is fetched first but means something only if the count shows someone
    // inside. If getPath (10) enters during getTitle (2), the line says operation 10 while 2.
    const std::int32_t other = m_insideOperation.exchange(operation);
    if (m_inside.fetch_add(1) == 0)
        return;
    ++m_overlaps;
    log("host: overlapping calls on the devices' shared text buffer (operation " + std::to_string(operation) + " while "
        + std::to_string(other) + ")");
}

void HostDeviceTree::leaveShared()
{
    // Must pair with every enterShared; one left out would make all later calls look like
    // overlaps.
    m_inside.fetch_sub(1);
}

const char16_t* HostDeviceTree::shareText(const std::u16string& text, std::int32_t operation)
{
    enterShared(operation);
    // Leaves room for the closing zero: a text of 300 units is cut to 255, with the zero at index
    // 255.
    const std::size_t length = std::min(text.size(), kSharedBufferUnits - 1);
    // One unit at a time, giving way between them, as a host that formats into its buffer does:
    // a second caller meanwhile is seen.
    for (std::size_t at = 0; at < length; ++at) {
        m_text[at] = text[at];
        std::this_thread::yield();
    }
    m_text[length] = 0;
    leaveShared();
    return m_text;
}

const char* HostDeviceTree::sharePath(const std::string& path, std::int32_t operation)
{
    enterShared(operation);
    const std::size_t length = std::min(path.size(), kSharedBufferUnits - 1);
    for (std::size_t at = 0; at < length; ++at) {
        m_path[at] = path[at];
        std::this_thread::yield();
    }
    m_path[length] = 0;
    leaveShared();
    return m_path;
}
