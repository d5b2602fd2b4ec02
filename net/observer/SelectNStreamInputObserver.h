#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "net/observer/IPStreamInputObserver.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class IPStream;
class IPStreamInputHandler;

namespace Net::detail {
class ObserverShard;
}

// The input observer: a few threads ("SelectNStreamInputObserver", priority 4) wait with epoll on
// every parked stream, so idle connections hold no thread each, descriptors of any number work,
// and a wait costs the same for ten streams as for ten thousand. A stream is watched by the thread
// its descriptor number falls to, so busy connections spread over the threads while one stream's
// reports always come one after another. Each stream is armed for one report: adding it arms its
// descriptor (the thread needs no wake-up for that), a report or a time-out takes it out. A thread
// ends a second after its last stream left and starts again with the next one.
//
// Handlers run on those threads without the observer's locks (see IPStreamInputHandler): adding a
// stream meanwhile waits for nobody, and a handler may add streams or remove handlers from inside
// its call. A removal from another thread waits for the handler's calls in progress and takes the
// streams they park again, so none runs or comes once it returns; a removal from inside one of the
// handler's calls waits for none. Owners never close a watched
// stream's socket: they remove their handler first.
class SelectNStreamInputObserver : public FObject, public IPStreamInputObserver {
    DECLARE_FOBJECT_CLASS(SelectNStreamInputObserver, FObject, "SelectNStreamInputObserver")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    static constexpr std::size_t kDefaultMaxStreams = 16384;
    static constexpr std::int32_t kIdleExitMs = 1000;
    static constexpr std::int32_t kThreadPriority = 4;
    static constexpr const char* kThreadName = "SelectNStreamInputObserver";
    // At most this many threads; the default is half the processors, at least two.
    static constexpr std::size_t kMaxThreads = 4;
    static constexpr std::size_t kMinDefaultThreads = 2;

    explicit SelectNStreamInputObserver(
        std::size_t maxStreams = kDefaultMaxStreams, std::size_t threadCount = defaultThreadCount());
    ~SelectNStreamInputObserver() override;

    // The process-wide observer, with a reference for the caller.
    [[nodiscard]] static IPtr<SelectNStreamInputObserver> instance();
    [[nodiscard]] static std::size_t defaultThreadCount();

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    std::int16_t addStream(IPStream* stream, IPStreamInputHandler* handler, std::intptr_t context,
        std::int32_t idleTimeoutMs = 0) override;
    std::int16_t removeHandler(IPStreamInputHandler* handler) override;

    [[nodiscard]] std::size_t countStreams() const;
    // True while any of its threads runs.
    [[nodiscard]] bool isThreadRunning() const;

private:
    // Every shard's streams together, bounded by the maximum.
    std::atomic<std::size_t> m_watchedStreams = 0;
    std::vector<std::unique_ptr<Net::detail::ObserverShard>> m_shards;
};
