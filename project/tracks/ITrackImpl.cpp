/*
 * Forwards remote track calls to the host track and turns what comes back into objects a remote
 * caller can hold: values, devices and dirty ranges are wrapped in new adapters. It is also the
 * base of the marker and tempo tracks, which reuse takeHostObjectFrom and releaseHostTrack and
 * pass on the queries and calls they do not serve. Names go through hostName first, since the host
 * takes 8-bit text. The host track is fetched anew in each call because it may be released between
 * calls.
 */
#include "project/tracks/ITrackImpl.h"

#include "core/text/String.h"
#include "plugin/values/IValue2Impl.h"
#include "project/devices/IDevice2Impl.h"
#include "remote/interfaces/ProjectObjectData.h"

#include <string>

namespace RemoteVUX {

namespace {

using Project::detail::queryHost;

// A name as the host reads it (8-bit); false for none or one that has no 8-bit form, which
// then counts as no name and never reaches the host.
bool hostName(CmString* name, std::string& narrow)
{
    if (!name)
        return false;
    // The conversion works on a copy, so the caller's string keeps its form.
    String text(static_cast<const String&>(*name));
    if (!text.convertTo8Bit() || !text.text8())
        return false;
    // Written only on success; the text is copied out because the converted string ends with this
    // function.
    narrow = text.text8();
    return true;
}

} // namespace

ITrackImpl::ITrackImpl(IPtr<IHostTrack> track)
    : m_track(std::move(track))
{ }

ITrackImpl::~ITrackImpl()
{
    releaseHostTrack();
}

IPtr<ITrackImpl> ITrackImpl::create(IHostTrack* track)
{
    if (!track)
        return {};
    auto adapter = makeObject<ITrackImpl>(IPtr<IHostTrack>(track));
    if (!adapter->takeHostObjectFrom(track))
        return {};
    return adapter;
}

bool ITrackImpl::takeHostObjectFrom(FUnknown* typed)
{
    // Takes any typed interface of the object, so derived classes can pass their own track
    // interface instead of IHostTrack.
    return setHostObject(queryHost<IHostProjectObject>(typed).get());
}

void ITrackImpl::releaseHostObject()
{
    releaseHostTrack();
    IProjectObjectImpl::releaseHostObject();
}

ResultCode ITrackImpl::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<ITrack>(this, iid, object))
        return kResultOk;
    return IProjectObjectImpl::queryInterface(iid, object);
}

Remote::DispatchResult ITrackImpl::invoke(Remote::DispatchMessage& message)
{
    if (message.getInterfaceID() == ITrack::iid)
        return Remote::SkeletonOf<ITrack>::dispatch(message);
    return IProjectObjectImpl::invoke(message);
}

IValue2* ITrackImpl::getValue(CmString* name)
{
    IPtr<IHostTrack> track = hostTrack();
    std::string text;
    // The track is tested first, so no name is converted when there is nobody to ask.
    if (!track || !hostName(name, text))
        return nullptr;
    FUnknown* value = track->getValue(text.c_str());
    if (!value)
        return nullptr;
    auto adapter = makeObject<IValue2Impl>(value);
    // With take the adapter's reference passes to the caller instead of being dropped when the
    // local pointer goes.
    return static_cast<IValue2*>(adapter.take());
}

std::int32_t ITrackImpl::getTrackFlags()
{
    IPtr<IHostTrack> track = hostTrack();
    return track ? track->getTrackFlags() : 0;
}

std::int32_t ITrackImpl::setTrackFlags(IProjectContext*, std::int32_t, IProjectEdit*)
{
    return kTrackFlagsNotSet;
}

DirtyRange* ITrackImpl::getDirtyRange()
{
    IPtr<IHostTrack> track = hostTrack();
    if (!track)
        return nullptr;
    double start = 0.0;
    double end = 0.0;
    // Any answer but 0 counts as no range, and the two doubles are then ignored.
    if (track->getDirtyRange(&start, &end) != 0)
        return nullptr;
    return makeObject<DirtyRange>(start, end).take();
}

IPlaybackIterator* ITrackImpl::getPlaybackIterator()
{
    return nullptr; // nothing of this node serves playback objects
}

std::int32_t ITrackImpl::setFlag(CmString* name, bool state)
{
    IPtr<IHostTrack> track = hostTrack();
    std::string text;
    if (!track || !hostName(name, text))
        return kNoFlag;
    return track->setFlag(text.c_str(), state);
}

std::int32_t ITrackImpl::getFlag(CmString* name)
{
    IPtr<IHostTrack> track = hostTrack();
    std::string text;
    if (!track || !hostName(name, text))
        return kNoFlag;
    return track->getFlag(text.c_str());
}

IDevice2* ITrackImpl::getChannelDevice()
{
    IPtr<IHostTrack> track = hostTrack();
    FUnknown* device = track ? track->getChannelDevice() : nullptr;
    // Covers two cases with one test: no host track and a track without channel device both end in
    // null.
    return device ? IDevice2Impl::handOut(makeObject<IDevice2Impl>(device)) : nullptr;
}

} // namespace RemoteVUX
