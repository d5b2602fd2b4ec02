#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "core/containers/ITIterable.h"

#include <cstddef>
#include <functional>
#include <type_traits>
#include <vector>

namespace TestSupport {

// An object with a value, compared and ordered by it, that adds its value to a log when it is
// destroyed.
class Tracked : public FObject {
public:
    explicit Tracked(int value, std::vector<int>* destroyed = nullptr)
        : m_value(value)
        , m_destroyed(destroyed)
    { }
    ~Tracked() override
    {
        if (m_destroyed)
            m_destroyed->push_back(m_value);
    }

    [[nodiscard]] int value() const { return m_value; }

    friend bool operator==(const Tracked& first, const Tracked& second) { return first.m_value == second.m_value; }
    friend bool operator<(const Tracked& first, const Tracked& second) { return first.m_value < second.m_value; }

private:
    const int m_value;
    std::vector<int>* const m_destroyed;
};

inline IPtr<Tracked> makeTracked(int value, std::vector<int>* destroyed = nullptr)
{
    return makeObject<Tracked>(value, destroyed);
}

// Every element the container's iterator hands out, in its order, as copies made by the function.
template <typename T, typename Function> auto walk(Core::ITIterable<T>& iterable, Function copy)
{
    std::vector<std::invoke_result_t<Function, T&>> elements;
    const auto iterator = iterable.newIterator();
    while (iterator->hasNext())
        elements.push_back(copy(*iterator->next()));
    return elements;
}

template <typename T> auto walk(Core::ITIterable<T>& iterable)
{
    return walk(iterable, [](T& element) { return std::remove_const_t<T>(element); });
}

} // namespace TestSupport

template <> struct std::hash<TestSupport::Tracked> {
    std::size_t operator()(const TestSupport::Tracked& tracked) const { return std::hash<int> {}(tracked.value()); }
};
