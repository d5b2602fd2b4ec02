#pragma once

class FMessage;

// Carries messages for named receivers on other machines: the network layer installs one in the
// messenger (FMessenger::setForwarder) while its network messenger exists, so that a post to a
// receiver with forwarding reaches the peers too.
//
// Threads: called from any thread that posts, with none of the messenger's locks held: it may
// post, send, cancel and ask.
class IMessageForwarder {
public:
    // Sends the message (borrowed; a forwarder that keeps it adds its own reference) to the
    // receiver of that name on every known peer.
    virtual void forward(const char* receiverName, FMessage& message) = 0;

protected:
    ~IMessageForwarder() = default;
};
