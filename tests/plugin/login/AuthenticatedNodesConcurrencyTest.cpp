/*
 * Lets several client threads log in and out at once while a reader keeps asking who is admitted,
 * then checks that no admission was miscounted or left behind. Each login travels as a dispatch
 * message through IDuvEVIImpl::invoke(), and its effect is read back from AuthenticatedNodes and
 * ConnectedNodes. The login settings are shared by all threads, so they are set before the threads
 * start and reset after the joins.
 */
#include "plugin/login/AuthenticatedNodes.h"

#include "core/text/String.h"
#include "objects/CmVariant.h"
#include "plugin/LoginState.h"
#include "plugin/login/ConnectedNodes.h"
#include "plugin/login/IDuvEVIImpl.h"
#include "remote/dispatch/DispatchMessage.h"
#include "services/MainThreadPass.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace RemoteVUX;

// Answers -1 both when the dispatch fails and when no value comes back, so the caller needs one
// comparison with kLoginAccepted.
std::int64_t loginAs(IDuvEVIImpl& login, const FUID& sender, const std::u16string& credential)
{
    auto message = makeObject<Remote::DispatchMessage>();
    message->setInterfaceID(IDuvEVI::iid);
    message->setDispatchID(2);
    message->setFlags(Remote::DispatchMessage::kReplyWanted);
    message->setSenderNodeID(sender);
    auto argument = makeObject<CmVariant>();
    argument->setObject(static_cast<CmObject*>(makeObject<CmString>(credential.c_str()).take()));
    argument->setOwned(true);
    message->addArgument(argument.take(), false);
    if (login.invoke(*message) != Remote::kDispatchOk || !message->peekReturnValue())
        return -1;
    return message->peekReturnValue()->getInt();
}

// Clients log in and out on several workers at once while others ask whether they are admitted:
// every admission is counted once and goes with its login object.
TEST(LoginConcurrency, ClientsLoggingInAndOutAtOnceKeepTheTablesConsistent)
{
    LoginState::setLoginRequired(true);
    LoginState::setPasswordDigest(LoginState::computePasswordDigest(u"secret"));
    const Md5Digest digest = LoginState::getPasswordDigest();
    const std::string hex = LoginState::digestToHex(digest);
    // The digest is written in hex digits, so widening it character by character is exact.
    const std::u16string credential(hex.begin(), hex.end());

    constexpr int kClients = 4;
    constexpr int kRounds = 200;
    std::atomic<bool> stop { false };
    std::atomic<int> refused { 0 };
    // The answers are discarded, as they depend on timing; the thread is there to read the tables
    // while they change.
    std::thread reader([&] {
        while (!stop.load())
            for (int client = 0; client < kClients; ++client)
                static_cast<void>(AuthenticatedNodes::isAdmitted(FUID(0xAB, 0, 0, client)));
    });
    std::vector<std::thread> clients;
    for (int client = 0; client < kClients; ++client)
        clients.emplace_back([&, client] {
            // Each client has its own node ID, so its count must be exact whatever the other
            // threads do.
            const FUID node(0xAB, 0, 0, client);
            for (int round = 0; round < kRounds; ++round) {
                IPtr<IDuvEVIImpl> first = adopt(new IDuvEVIImpl(nullptr));
                IPtr<IDuvEVIImpl> second = adopt(new IDuvEVIImpl(nullptr));
                // The conditions stop at the first failure, so this check adds at most one per
                // round.
                if (loginAs(*first, node, credential) != IDuvEVI::kLoginAccepted
                    || loginAs(*second, node, credential) != IDuvEVI::kLoginAccepted
                    || AuthenticatedNodes::countAdmissions(node) != 2)
                    refused.fetch_add(1);
                // The second object still holds an admission. It goes at the end of the round, so
                // the next round starts from zero and can again expect exactly two.
                first = nullptr;
                if (!AuthenticatedNodes::isAdmitted(node))
                    refused.fetch_add(1);
            }
        });
    for (std::thread& client : clients)
        client.join();
    // Set after the clients have ended, so the reader overlaps all their rounds.
    stop.store(true);
    reader.join();

    EXPECT_EQ(refused.load(), 0);
    for (int client = 0; client < kClients; ++client) {
        EXPECT_FALSE(AuthenticatedNodes::isAdmitted(FUID(0xAB, 0, 0, client)));
        EXPECT_FALSE(ConnectedNodes::instance()->contains(FUID(0xAB, 0, 0, client)));
    }
    LoginState::setLoginRequired(false);
    LoginState::setPasswordDigest({});
    Services::runMainThreadPass();
}

} // namespace
