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
    // Made under the handler's lock, from the object's record (null when it has none).
    Delivery(UpdateHandler& handler, FUnknown* identity, const ObjectRecord* record)
        : m_handler(handler)
        , m_identity(identity)
    {
        if (!record || record->dependents.empty())
            return;
        m_count = static_cast<std::int32_t>(record->dependents.size());
        if (m_count > kInlineDependents) {
            m_heap.resize(record->dependents.size());
            m_dependents = m_heap.data();
        }
        std::copy(record->dependents.begin(), record->dependents.end(), m_dependents);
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
    Core::detail::Update::UpdateData m_record;
    bool m_entered = false;
};
