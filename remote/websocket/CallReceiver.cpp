/*
 * Turns a client's text into calls on local objects and sends the answers back. receiveText parses
 * the text document by document, and the members of each decide whether it is handled as a single
 * call, a reply or a batch. Decoded calls get their target from the connection, then run through
 * executeCall on the receiving thread or are posted, to come back through runMainThreadCalls.
 * Replies leave singly or through a ReplyGroups, which must be flushed at the end of a run.
 */
#include "remote/websocket/CallReceiver.h"

#include "attributes/FAttributes.h"
#include "core/text/AttributeVariant.h"
#include "core/text/String.h"
#include "objects/CmVariant.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/json/JsonWriter.h"
#include "remote/node/LocalNode.h"
#include "remote/objects/Object.h"

namespace {

constexpr const char* kCallName = "RC";
constexpr const char* kReplyName = "RP";
constexpr const char* kBatchName = "RCs";
constexpr const char* kRepliesName = "RPs";

// A call is one of ours: the target's answer to needsMainThread.
bool needsMainThread(const Remote::CallData& call)
{
    // A call without a target counts as not needing the main thread, so executeCall can answer it
    // right here.
    return call.target && call.target->needsMainThread(call.message->getInterfaceID(), call.message->getDispatchID());
}

bool handleCall(Remote::ICallConnection& connection, FAttributes* record)
{
    Remote::CallData call;
    if (!Remote::readCallRecord(record, connection.getPeerNodeID(), call))
        return false;
    call.target = connection.findTarget(call);
    if (needsMainThread(call)) {
        std::vector<Remote::CallData> calls;
        calls.push_back(std::move(call));
        connection.postToMainThread(std::move(calls));
        // Taken as soon as it is posted: a refusal or failure on the main thread can no longer
        // close the connection.
        return true;
    }
    return Remote::executeCall(connection, call, nullptr);
}

bool handleReply(Remote::ICallConnection& connection, FAttributes* record)
{
    Remote::ReplyData reply;
    if (!Remote::readReplyRecord(record, connection.getPeerNodeID(), reply))
        return false;
    return connection.replyArrived(reply);
}

bool handleBatch(Remote::ICallConnection& connection, FAttributes& document)
{
    // Read whole before anything runs: one element that is no object, or one refused call, and
    // none of it runs.
    std::vector<Remote::CallData> calls;
    bool anyOnMainThread = false;
    // A count of 0 skips the loop, and the batch is taken with nothing run and nothing sent.
    const std::int32_t count = document.getListCount(kBatchName);
    static_cast<void>(document.rewindList(kBatchName)); // false only for a member that is no list
    for (std::int32_t index = 0; index < count; ++index) {
        AttributeVariant item;
        if (document.nextValue(kBatchName, item) != kResultOk)
            return false;
        auto* element = castObject<CmVariant>(item.getObject());
        auto* set = element ? castObject<FAttributes>(element->getObject()) : nullptr;
        if (!set)
            return false;
        Remote::CallData call;
        if (!Remote::readCallRecord(set->getAttributes(kCallName), connection.getPeerNodeID(), call))
            continue;
        call.target = connection.findTarget(call);
        // A call without a target skips the filter but stays in the list, so that it still gets
        // its reply of 0 in its turn.
        if (call.target) {
            const Remote::DispatchMessage::CurrentScope current(*call.message);
            // This pass only decides whether the batch may start. executeCall asks the filter
            // again when each call runs, so a filter sees an accepted batch call twice.
            if (!connection.acceptCall(*call.target, *call.message))
                return false;
        }
        // One call that needs the main thread takes the whole batch there, which keeps the calls
        // in order; once one is found, the later ones are no longer asked.
        anyOnMainThread = anyOnMainThread || needsMainThread(call);
        calls.push_back(std::move(call));
    }
    if (anyOnMainThread) {
        connection.postToMainThread(std::move(calls));
        return true;
    }
    Remote::ReplyGroups replies(connection);
    for (Remote::CallData& call : calls)
        static_cast<void>(Remote::executeCall(connection, call, &replies)); // a batch's results do not matter
    replies.flush();
    return true;
}

bool onlyWhitespace(const char* text, std::size_t size)
{
    for (std::size_t index = 0; index < size; ++index)
        if (text[index] != ' ' && text[index] != '\t' && text[index] != '\n' && text[index] != '\r')
            return false;
    return true;
}

// The first member found decides: "RC" wins over "RP", and a document with neither is treated as a
// batch.
bool handleDocument(Remote::ICallConnection& connection, FAttributes& document)
{
    if (document.contains(kCallName))
        return handleCall(connection, document.getAttributes(kCallName));
    if (document.contains(kReplyName))
        return handleReply(connection, document.getAttributes(kReplyName));
    return handleBatch(connection, document);
}

} // namespace

IPtr<Remote::Object> Remote::ICallConnection::findTarget(const CallData& call)
{
    LocalNode* node = LocalNode::instance();
    // An empty result is no error: executeCall answers such a call with 0 and the connection stays
    // open.
    if (!node || call.targetNode != node->getNodeID())
        return {};
    return node->findObject(call.targetNode, call.targetObject);
}

Remote::ReplyGroups::ReplyGroups(ICallConnection& connection)
    : m_connection(connection)
{
    m_replies.reserve(kMaxRepliesPerText);
}

void Remote::ReplyGroups::add(IPtr<FAttributes> reply)
{
    // With 1300 replies, the 600th and the 1200th each send a text, and the last 100 wait for the
    // caller's flush. Nothing flushes on destruction.
    m_replies.push_back(std::move(reply));
    if (m_replies.size() >= kMaxRepliesPerText)
        flush();
}

void Remote::ReplyGroups::flush()
{
    if (m_replies.empty())
        return;
    String text;
    if (JSON::writeBatch(m_replies, kRepliesName, text))
        static_cast<void>(m_connection.sendText(text.text8())); // a closed client loses its replies
    // Cleared whether or not the text was written and sent, so a failed group is never retried or
    // mixed into the next one.
    m_replies.clear();
}

void Remote::sendReply(
    ICallConnection& connection, std::int32_t messageID, CmVariant& returnValue, ReplyGroups* replies)
{
    IPtr<JSON::Attributes> reply = makeReplyRecord(messageID, returnValue);
    if (!reply)
        return; // no memory for it: the client's wait ends at its time-out
    if (replies) {
        replies->add(std::move(reply));
        return;
    }
    String text;
    if (JSON::writeEnvelope(*reply, kReplyName, text))
        static_cast<void>(connection.sendText(text.text8())); // a closed client loses its reply
}

bool Remote::executeCall(ICallConnection& connection, CallData& call, ReplyGroups* replies)
{
    DispatchMessage& message = *call.message;
    if (!call.target) {
        if (message.isReplyWanted()) {
            CmVariant nothing(std::int64_t { 0 });
            sendReply(connection, call.messageID, nothing, replies);
        }
        return true;
    }
    // The message stays the thread's current one through both the filter and the invocation.
    const DispatchMessage::CurrentScope current(message);
    if (!connection.acceptCall(*call.target, message))
        return false;
    const DispatchResult result = call.target->invoke(message);
    // kDispatchNodeUnreachable counts as handled: the client gets the message's return value as it
    // stands, and the call is not reported as failed.
    if (result != kDispatchOk && result != kDispatchNodeUnreachable)
        return false;
    if (message.isReplyWanted())
        sendReply(connection, call.messageID, message.getReturnValue(), replies);
    return true;
}

void Remote::runMainThreadCalls(ICallConnection& connection, std::vector<CallData>& calls)
{
    ReplyGroups replies(connection);
    for (CallData& call : calls) {
        // Asked before each call, because the connection can go while an earlier call of the list
        // runs.
        if (connection.isDisconnected())
            break;
        // A refusal or a failed invocation here gets no reply and leaves the connection open.
        static_cast<void>(executeCall(connection, call, &replies));
    }
    replies.flush();
}

bool Remote::receiveText(ICallConnection& connection, const char* text, std::size_t size)
{
    if (!text)
        return false;
    if (size == 0)
        return true;
    bool taken = false;
    std::size_t offset = 0;
    for (std::int32_t documents = 0; offset < size; ++documents) {
        // Checked before the limit, so 1000 documents followed by a newline still pass. The first
        // document is exempt: a text of whitespace alone has to reach the parser and fail there.
        if (documents > 0 && onlyWhitespace(text + offset, size - offset))
            break;
        // Reached when a 1001st document would start; the text is then refused even though earlier
        // documents were taken.
        if (documents == kMaxDocumentsPerText)
            return false;
        JSON::AttributesHandler handler;
        const JSON::ParseResult parsed = JSON::parse(handler, text, size, offset);
        if (!parsed.ok)
            break; // nothing after a syntax error is read
        IPtr<JSON::Attributes> document = handler.takeRoot();
        // One taken document is enough for the whole text; a later failure does not reset the
        // result.
        if (document && handleDocument(connection, *document))
            taken = true;
        if (parsed.consumed == 0)
            break; // the text ends at a zero byte
        // The parser counts from the offset it was given: documents of 40 and 30 bytes move the
        // offset from 0 to 40 and then to 70.
        offset += parsed.consumed;
    }
    return taken;
}
