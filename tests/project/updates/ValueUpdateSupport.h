#pragma once

#include "attributes/FAttributes.h"
#include "plugin/values/IValue2Impl.h"
#include "project/updates/RemoteValueUpdateHandlerImpl.h"
#include "tests/plugin/support/FakeHostValue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace ValueUpdateTest {

// One host value and the adapter a bridge made for it.
struct WatchedValue {
    WatchedValue()
        : host(new PluginTest::FakeHostValue)
        , adapter(makeObject<RemoteVUX::IValue2Impl>(static_cast<::IValue2*>(host)))
    { }
    ~WatchedValue()
    {
        adapter = nullptr;
        host->release();
    }
    WatchedValue(const WatchedValue&) = delete;
    WatchedValue& operator=(const WatchedValue&) = delete;

    // The host changes the value and tells the adapter, as the host's update handler would.
    void hostChanges(float value)
    {
        host->hostSets(value);
        adapter->update(static_cast<::IValue2*>(host), IDependent::kMessageChanged);
    }
    [[nodiscard]] RemoteVUX::IValue2* remote() const { return static_cast<RemoteVUX::IValue2*>(adapter.get()); }

    PluginTest::FakeHostValue* host;
    IPtr<RemoteVUX::IValue2Impl> adapter;
};

// A handler that counts its destruction.
class CountedHandler : public RemoteVUX::RemoteValueUpdateHandlerImpl {
public:
    explicit CountedHandler(std::atomic<int>& destroyed)
        : m_destroyed(destroyed)
    { }

protected:
    ~CountedHandler() override { ++m_destroyed; }

private:
    std::atomic<int>& m_destroyed;
};

// The attribute form of a poll's answer: its "id" and "value" lists.
struct PollForm {
    std::vector<std::int64_t> ids;
    std::vector<double> values;
};

inline PollForm formOf(const RemoteVUX::ValueUpdateCollection& collection)
{
    auto attributes = makeObject<FAttributes>();
    EXPECT_TRUE(collection.storeAttributes(*attributes));
    PollForm form;
    std::int64_t id = 0;
    while (attributes->nextInt("id", id))
        form.ids.push_back(id);
    double value = 0.0;
    while (attributes->nextFloat("value", value))
        form.values.push_back(value);
    return form;
}

} // namespace ValueUpdateTest
