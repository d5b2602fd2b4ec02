#pragma once

namespace Core {

// Told of changes of one kind of record. The record lives only during the call.
template <typename Change> class ITChangeListener {
public:
    virtual void changed(const Change& change) = 0;

protected:
    ~ITChangeListener() = default;
};

} // namespace Core
