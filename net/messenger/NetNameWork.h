#pragma once

#include "core/base/IPtr.h"
#include "objects/CmObject.h"
#include "services/workers/FWorkClass.h"

#include <atomic>
#include <string>

// A reverse look-up of one address for a requester: posts "IpToNameResult" ("IP": the address,
// "Host": the name found, else the address) to it through globalMessenger, unless the job was
// aborted or nobody but the job holds the requester any more.
class NetNameWork : public FWorkClass {
public:
    // Holds a reference to the requester until the look-up is done.
    NetNameWork(std::string address, CmObject* requester);

    void doWork(void* data) override;
    void abort(bool dropping) override;
    // Deletes the work.
    void finished() override { delete this; }

private:
    std::string m_address;
    IPtr<CmObject> m_requester;
    std::atomic<bool> m_aborted = false;
};
