#pragma once

#include "files/progress/ProgressHook.h"

#include <cstddef>
#include <vector>

namespace TestSupport {

// Keeps every position it is given, with a cancel flag of its own that it raises at the
// cancelAt-th position (0: never).
class RecordingProgressHook : public ProgressHook {
public:
    explicit RecordingProgressHook(std::size_t cancelAt = 0)
        : m_cancelAt(cancelAt)
    {
        setCancelFlag(&m_flag);
    }
    ~RecordingProgressHook() override = default;

    void setPosition(double position) override
    {
        positions.push_back(position);
        if (positions.size() == m_cancelAt)
            cancel();
    }

    std::vector<double> positions;

private:
    std::size_t m_cancelAt;
    CancelFlag m_flag { 0 };
};

} // namespace TestSupport
