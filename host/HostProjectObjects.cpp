/*
 * Implements the host's project objects together with the iterators, contexts and meters handed
 * out around them. Every class answers interface queries through one helper that adds a reference
 * on success, and deletes itself through its own release. Parents hold references to their
 * children while children point back with a bare pointer, so ownership runs downwards only.
 * Positional getters take a context and add its offset to start and end positions. Child iterators
 * work on a copied list but write the indices they are asked for into a record shared with their
 * object.
 */
#include "host/HostProjectObjects.h"

namespace {

// Answers the query with the interface pointer, a reference added.
template <typename Object> ResultCode answer(Object* object, FUnknown* answered, void** out)
{
    *out = answered;
    // The out pointer is already null here, so a refused query never leaves the caller with an old
    // value.
    if (!answered)
        return kNoInterface;
    object->addRef();
    return kResultOk;
}

} // namespace

HostProjectObject::~HostProjectObject()
{
    // A child can outlive its parent when someone else holds a reference, so its bare back pointer
    // is cleared before it would dangle.
    for (const HostRef<HostProjectObject>& child : m_children)
        child->m_parent = nullptr;
}

ResultCode HostProjectObject::queryInterface(const TUID& iid, void** object)
{
    // Both sides must give the same FUnknown to count as one object, so these two IDs go to the
    // face and the reference is added there. Other IDs are still answered by this side.
    if (projectFace && (sameId(iid, FUnknown::iid.bytes()) || sameId(iid, HostProjectIds::kProject.bytes())))
        return projectFace->queryInterface(iid, object);
    FUnknown* answered = nullptr;
    if (sameId(iid, FUnknown::iid.bytes()) || sameId(iid, IHostProjectObject::iid.bytes()))
        answered = static_cast<IHostProjectObject*>(this);
    else if (colour && sameId(iid, IHostColorObject::iid.bytes()))
        answered = static_cast<IHostColorObject*>(this);
    else if (isProject && sameId(iid, HostProjectIds::kProject.bytes()))
        answered = static_cast<IHostProjectObject*>(this);
    else
        for (const FUID& also : alsoAnswers)
            if (sameId(iid, also.bytes()))
                answered = static_cast<IHostProjectObject*>(this);
    return answer(this, answered, object);
}

std::uint32_t HostProjectObject::release()
{
    return m_refs.release([this] { delete this; });
}

void HostProjectObject::addChild(HostProjectObject* child)
{
    // The list entry takes over the reference added here. The back pointer adds none, otherwise
    // parent and child would keep each other alive.
    child->addRef();
    child->m_parent = this;
    m_children.push_back(HostRef<HostProjectObject>::adopt(child));
    hasChildren = true;
}

bool HostProjectObject::isOfKind(const char* kind)
{
    counted();
    // The null test comes first because the set lookup builds a std::string from the pointer.
    return kind && kinds.count(kind) != 0;
}

std::uint32_t HostProjectObject::getChangeFlags()
{
    counted();
    return changeFlags;
}

FUnknown* HostProjectObject::getObject(std::int32_t index)
{
    counted();
    if (index < 0 || static_cast<std::size_t>(index) >= related.size())
        return nullptr;
    // Borrowed: no reference is added for the caller.
    return related[static_cast<std::size_t>(index)].get();
}

const char16_t* HostProjectObject::getTitle()
{
    counted();
    return title.c_str();
}

bool HostProjectObject::isSelected()
{
    counted();
    return selected;
}

std::int32_t HostProjectObject::select(IHostProjectContext* context, bool state)
{
    counted();
    m_lastContext = context;
    selected = state;
    return selectResult;
}

bool HostProjectObject::isMuted()
{
    counted();
    return muted;
}

std::int32_t HostProjectObject::getPriority()
{
    counted();
    return priority;
}

std::int32_t HostProjectObject::getVertical()
{
    counted();
    return vertical;
}

double HostProjectObject::offsetOf(IHostProjectContext* context)
{
    counted();
    m_lastContext = context;
    // A null context, or one of another class, counts as offset 0. Only the context's own offset
    // is used, not those of its enclosing contexts. With startPos 4, duration 2 and offset 10, the
    // start is 14, the end 16 and the duration still 2.
    auto* own = dynamic_cast<HostProjectContext*>(context);
    return own ? own->getOffset() : 0.0;
}

double HostProjectObject::getStartPos(IHostProjectContext* context)
{
    return startPos + offsetOf(context);
}

double HostProjectObject::getDuration(IHostProjectContext* context)
{
    static_cast<void>(offsetOf(context)); // counts the call and keeps the context; a length has no offset
    return duration;
}

double HostProjectObject::getEndPos(IHostProjectContext* context)
{
    return startPos + duration + offsetOf(context);
}

double HostProjectObject::getDataOffset(IHostProjectContext* context)
{
    static_cast<void>(offsetOf(context)); // counts the call and keeps the context
    return dataOffset;
}

IHostObjectIterator* HostProjectObject::createChildIterator()
{
    counted();
    if (!hasChildren)
        return nullptr;
    // A set childCount changes only what getCount reports. With childCount 5 and two children,
    // getCount gives 5 while getAt(2) gives null.
    const auto count = childCount.value_or(static_cast<std::int32_t>(m_children.size()));
    return new HostObjectIterator(m_children, count, m_askedIndices);
}

FUnknown* HostProjectObject::getParent()
{
    counted();
    return m_parent;
}

std::int32_t HostProjectObject::getColor(IHostProjectContext* context, std::uint32_t* value)
{
    counted();
    m_lastContext = context;
    // On this path the caller's value stays unwritten; 1 means no colour was given, 0 means it
    // was.
    if (!colour || !value)
        return 1;
    *value = *colour;
    return 0;
}

std::vector<std::int32_t> HostProjectObject::indicesAsked() const
{
    std::lock_guard locked(m_askedIndices->lock);
    return m_askedIndices->indices;
}

HostObjectIterator::HostObjectIterator(std::vector<HostRef<HostProjectObject>> children, std::int32_t count,
    std::shared_ptr<HostProjectObject::AskedIndices> asked)
    : m_children(std::move(children))
    , m_count(count)
    , m_asked(std::move(asked))
{ }

ResultCode HostObjectIterator::queryInterface(const TUID& iid, void** object)
{
    return answer(this, sameId(iid, FUnknown::iid.bytes()) ? this : nullptr, object);
}

std::uint32_t HostObjectIterator::release()
{
    return m_refs.release([this] { delete this; });
}

FUnknown* HostObjectIterator::next()
{
    if (m_position >= m_children.size())
        return nullptr;
    // Hands out the current child, then steps on. At the end the position stays put, so further
    // calls keep giving null.
    return m_children[m_position++].get();
}

bool HostObjectIterator::isDone()
{
    return m_position >= m_children.size();
}

FUnknown* HostObjectIterator::getAt(std::int32_t index)
{
    // Noted before the range check, so indices outside the list are recorded too. The lock is
    // needed because several iterators of one object can share the record.
    if (m_asked) {
        std::lock_guard locked(m_asked->lock);
        m_asked->indices.push_back(index);
    }
    if (index < 0 || static_cast<std::size_t>(index) >= m_children.size())
        return nullptr;
    return m_children[static_cast<std::size_t>(index)].get();
}

HostProjectContext::HostProjectContext(HostProjectObject* object, HostProjectContext* parent, double offset)
    : m_offset(offset)
{
    // Object and parent may each be null. The references keep the whole chain of enclosing
    // contexts alive as long as this one.
    if (object) {
        object->addRef();
        m_object = HostRef<HostProjectObject>::adopt(object);
    }
    if (parent) {
        parent->addRef();
        m_parent = HostRef<HostProjectContext>::adopt(parent);
    }
}

ResultCode HostProjectContext::queryInterface(const TUID& iid, void** object)
{
    return answer(this, sameId(iid, FUnknown::iid.bytes()) ? this : nullptr, object);
}

std::uint32_t HostProjectContext::release()
{
    return m_refs.release([this] { delete this; });
}

IHostProjectContext* HostProjectContext::getContextFor(FUnknown* object)
{
    void* answered = nullptr;
    if (!object || object->queryInterface(IHostProjectObject::iid.bytes(), &answered) != kResultOk || !answered)
        return nullptr;
    // The cast succeeds only for this host's own class; another implementation of the interface
    // yields null.
    auto* projectObject = dynamic_cast<HostProjectObject*>(static_cast<IHostProjectObject*>(answered));
    auto* context = projectObject ? new HostProjectContext(projectObject, this, 0.0) : nullptr;
    // Gives back the reference the query added, on both outcomes. It comes after the new context
    // has taken its own, so the object cannot vanish in between.
    static_cast<IHostProjectObject*>(answered)->release();
    return context;
}

ResultCode HostMeter::queryInterface(const TUID& iid, void** object)
{
    const bool known = sameId(iid, FUnknown::iid.bytes()) || sameId(iid, IHostMeterReading::iid.bytes());
    return answer(this, known ? this : nullptr, object);
}

std::uint32_t HostMeter::release()
{
    return m_refs.release([this] { delete this; });
}

ResultCode HostMeterScale::queryInterface(const TUID& iid, void** object)
{
    return answer(this, sameId(iid, FUnknown::iid.bytes()) ? this : nullptr, object);
}

std::uint32_t HostMeterScale::release()
{
    return m_refs.release([this] { delete this; });
}

double HostMeterScale::toPosition(std::int32_t kind, std::int32_t variant, double reading)
{
    // Call and arguments are recorded before they are checked, so refused calls show up in
    // lastCall as well.
    ++m_calls;
    m_lastKind = kind;
    m_lastVariant = variant;
    m_lastReading = reading;
    if (kind != kScaleKind || variant != kScaleVariant)
        return kOtherArguments;
    // The reading is not clamped: 0 gives 0.25, 1 gives 0.75 and 2 gives 1.25.
    return reading / 2.0 + 0.25;
}

HostMeterScale::Call HostMeterScale::lastCall() const
{
    // Each field is loaded separately, so the three are sure to belong to one call only while no
    // toPosition is running.
    return Call { m_lastKind.load(), m_lastVariant.load(), m_lastReading.load() };
}
