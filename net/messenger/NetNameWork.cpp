#include "net/messenger/NetNameWork.h"

#include "net/urls/HostAddresses.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

NetNameWork::NetNameWork(std::string address, CmObject* requester)
    : m_address(std::move(address))
    , m_requester(requester)
{ }

void NetNameWork::doWork(void*)
{
    std::string host;
    static_cast<void>(reverseLookup(m_address, host)); // no name: the address stands for it
    // The count after a balanced add and release: above 1 when someone besides this job holds it.
    m_requester->addRef();
    const bool heldElsewhere = m_requester->release() > 1;
    FMessenger* messenger = globalMessenger();
    if (heldElsewhere && !m_aborted && messenger) {
        auto result = makeObject<FMessage>("IpToNameResult");
        result->setString("IP", m_address.c_str());
        result->setString("Host", host.c_str());
        messenger->post(m_requester.get(), std::move(result), FMessenger::Duplicates::Allowed, 0);
    }
    m_requester = {};
}

void NetNameWork::abort(bool)
{
    m_aborted = true;
}
