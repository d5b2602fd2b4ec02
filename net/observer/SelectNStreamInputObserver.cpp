#include "net/observer/SelectNStreamInputObserver.h"

#include "core/base/MetaClass.h"
#include "core/base/Singleton.h"
#include "net/observer/IPStreamInputHandler.h"
#include "net/observer/detail/ObserverShard.h"
#include "net/streams/NStream.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>

using Net::detail::ObserverShard;

namespace {

std::atomic<SelectNStreamInputObserver*> s_observer = nullptr;

// The class registry hands out the one observer.
FUnknown* createObserver()
{
    return static_cast<IPStreamInputObserver*>(SelectNStreamInputObserver::instance().take());
}

const MetaClass kObserverRecord(nullptr, &createObserver, IPStreamInputObserver::iid.bytes());

} // namespace

SelectNStreamInputObserver::SelectNStreamInputObserver(std::size_t maxStreams, std::size_t threadCount)
{
    m_shards.resize(std::clamp<std::size_t>(threadCount, 1, kMaxThreads));
    for (auto& shard : m_shards)
        shard = std::make_unique<ObserverShard>(m_watchedStreams, maxStreams);
}

SelectNStreamInputObserver::~SelectNStreamInputObserver() = default;

IPtr<SelectNStreamInputObserver> SelectNStreamInputObserver::instance()
{
    // Its poll threads end when the module unloads and the observer goes.
    return IPtr<SelectNStreamInputObserver>(singletonInstance(s_observer, true));
}

std::size_t SelectNStreamInputObserver::defaultThreadCount()
{
    return std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, kMinDefaultThreads, kMaxThreads);
}

ResultCode SelectNStreamInputObserver::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IPStreamInputObserver>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

std::int16_t SelectNStreamInputObserver::addStream(
    IPStream* stream, IPStreamInputHandler* handler, std::intptr_t context, std::int32_t idleTimeoutMs)
{
    auto* nstream = castObject<NStream>(stream);
    if (nstream == nullptr || handler == nullptr)
        return kNotAStream;
    const IPtr<NSocket> socket = nstream->getSocket();
    const std::int64_t descriptor = socket ? socket->getDescriptor() : -1;
    if (descriptor < 0)
        return kNotAStream;
    // A descriptor always falls to the same shard, whose epoll set keeps its registration.
    ObserverShard& shard = *m_shards[static_cast<std::size_t>(descriptor) % m_shards.size()];
    return shard.addStream(stream, handler, static_cast<int>(descriptor), context, idleTimeoutMs);
}

std::int16_t SelectNStreamInputObserver::removeHandler(IPStreamInputHandler* handler)
{
    if (handler == nullptr)
        return kNotAStream;
    // Listed on every shard before any is searched: a call of the handler on one shard that parks
    // a stream on another hands it to this removal instead.
    ObserverShard::Removal removal(handler);
    for (const auto& shard : m_shards)
        shard->beginRemoval(removal);
    for (const auto& shard : m_shards)
        shard->take(removal);
    for (const auto& shard : m_shards)
        shard->endRemoval(removal);
    // Every call of the handler has ended and none can come: its entries are all taken.
    for (const ObserverShard::Entry& entry : removal.taken)
        handler->streamRemoved(entry.stream.get(), entry.context);
    return 0;
}

std::size_t SelectNStreamInputObserver::countStreams() const
{
    return std::accumulate(m_shards.begin(), m_shards.end(), std::size_t { 0 },
        [](std::size_t sum, const auto& shard) { return sum + shard->countStreams(); });
}

bool SelectNStreamInputObserver::isThreadRunning() const
{
    return std::any_of(m_shards.begin(), m_shards.end(), [](const auto& shard) { return shard->isThreadRunning(); });
}
