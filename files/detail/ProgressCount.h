#pragma once

#include "files/progress/ProgressHook.h"

#include <algorithm>
#include <cstdint>

namespace Files::detail {

// Reports a copy's running byte count to a progress hook (divided by the hook's scale, which is
// taken as 1 when not positive) and tells whether to go on. Without a hook it only goes on.
class ProgressCount {
public:
    explicit ProgressCount(ProgressHook* hook)
        : m_hook(hook)
        , m_scale(hook ? std::max(hook->getScale(), 1) : 1)
    { }

    // Adds the bytes and sets the hook's position; false when the hook reports cancel.
    [[nodiscard]] bool add(std::int64_t bytes)
    {
        if (!m_hook)
            return true;
        m_total += bytes;
        m_hook->setPosition(double(m_total / m_scale));
        return !m_hook->isCanceled();
    }

    [[nodiscard]] std::int32_t scale() const { return m_scale; }

private:
    ProgressHook* m_hook;
    std::int32_t m_scale;
    std::int64_t m_total = 0;
};

} // namespace Files::detail
