#pragma once

#include "core/base/UpdateHandler.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

// One delivery's own copy of an object's dependents, made under the handler's lock and entered in
// the list of deliveries under way for as long as it lives, so that a removal can clear entries
// from it. Up to kInlineDependents entries live in the delivery itself; more go to the heap, all
// of them told.
class UpdateHandler::Delivery {
public:
    Delivery(UpdateHandler& handler, FUnknown* identity)
        : m_handler(handler)
        , m_identity(identity)
    {
        std::lock_guard locked(handler.m_lock);
        const Bucket& bucket = handler.bucketOf(identity);
        const std::int32_t first = bucket.indexOf({ identity, nullptr });
        if (first < 0)
            return;
        std::int32_t end = first;
        while (end < bucket.count() && bucket.at(end).object == identity)
            ++end;
        m_count = end - first;
        if (m_count > kInlineDependents) {
            m_heap.resize(static_cast<std::size_t>(m_count));
            m_dependents = m_heap.data();
        }
        for (std::int32_t i = 0; i < m_count; ++i)
            m_dependents[i] = bucket.at(first + i).dependent;
        m_record = { identity, m_dependents, m_count };
        handler.m_inProgress.push_back(&m_record);
        m_entered = true;
    }
    ~Delivery()
    {
        if (!m_entered)
            return;
        std::lock_guard locked(m_handler.m_lock);
        auto& inProgress = m_handler.m_inProgress;
        // Deliveries on one thread end in the reverse order of their start.
        inProgress.erase(std::find(inProgress.rbegin(), inProgress.rend(), &m_record).base() - 1);
    }
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;

    // Calls every dependent not cleared meanwhile, in order; false when the object had none.
    bool tell(std::int32_t message)
    {
        if (!m_entered)
            return false;
        for (std::int32_t i = 0; i < m_count; ++i)
            if (IDependent* dependent = std::atomic_ref(m_dependents[i]).load())
                dependent->update(m_identity, message);
        return true;
    }

private:
    UpdateHandler& m_handler;
    FUnknown* m_identity;
    IDependent* m_inline[kInlineDependents];
    std::vector<IDependent*> m_heap;
    IDependent** m_dependents = m_inline;
    std::int32_t m_count = 0;
    Update::UpdateData m_record;
    bool m_entered = false;
};
