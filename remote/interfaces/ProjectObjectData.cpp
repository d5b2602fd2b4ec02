/*
 * Writes two plain data objects into attribute sets and copies them through clone(). Both store
 * methods chain their calls with &&, so the first one that fails ends the work and leaves the
 * earlier attributes in the set. Reading back works for the range alone, under the two names it
 * was written with.
 */
#include "remote/interfaces/ProjectObjectData.h"

#include "objects/IAttributeSet.h"

namespace RemoteVUX {

// The base is built fresh rather than copied. A field added to the class must be added to this
// list too, or clone() will return it with its default value.
ProjectObjectInfo::ProjectObjectInfo(const ProjectObjectInfo& other)
    : CmObject()
    , title(other.title)
    , selected(other.selected)
    , muted(other.muted)
    , priority(other.priority)
    , vertical(other.vertical)
    , startPos(other.startPos)
    , duration(other.duration)
    , endPos(other.endPos)
    , dataOffset(other.dataOffset)
    , color(other.color)
{ }

bool ProjectObjectInfo::storeAttributes(IAttributeSet& attributes) const
{
    // endPos is written as held; nothing here derives it from startPos and duration.
    return attributes.setText("title", title) && attributes.setInt("selected", selected ? 1 : 0, 0)
        && attributes.setInt("muted", muted ? 1 : 0, 0) && attributes.setInt("priority", priority, 0)
        && attributes.setInt("vertical", vertical, 0) && attributes.setFloat("startPos", startPos)
        && attributes.setFloat("duration", duration) && attributes.setFloat("endPos", endPos)
        && attributes.setFloat("dataOffset", dataOffset) && attributes.setText("color", color);
}

bool ProjectObjectInfo::restoreAttributes(IAttributeSet&)
{
    return false;
}

IPtr<CmObject> ProjectObjectInfo::clone() const
{
    return makeObject<ProjectObjectInfo>(*this);
}

DirtyRange::DirtyRange(double startValue, double endValue)
    : start(startValue)
    , end(endValue)
{ }

DirtyRange::DirtyRange(const DirtyRange& other)
    : CmObject()
    , start(other.start)
    , end(other.end)
{ }

bool DirtyRange::storeAttributes(IAttributeSet& attributes) const
{
    return attributes.setFloat("start", start) && attributes.setFloat("end", end);
}

bool DirtyRange::restoreAttributes(IAttributeSet& attributes)
{
    // A missing one keeps its value; the range is read all the same.
    static_cast<void>(attributes.getFloat("start", start));
    // With 2.0 to 5.0 held and a set that has just "end" = 8.0, the range becomes 2.0 to 8.0.
    static_cast<void>(attributes.getFloat("end", end));
    return true;
}

IPtr<CmObject> DirtyRange::clone() const
{
    return makeObject<DirtyRange>(*this);
}

} // namespace RemoteVUX
