#pragma once

#include "core/base/IPtr.h"
#include "services/messages/FMessage.h"

#include <cstdint>
#include <string>
#include <vector>

class FStream;
class NSocket;

namespace Net::detail {

// One delivery of the network messenger, the whole content of one TCP connection (little-endian):
// the receiver name as a string record (int32 length with the zero, the bytes, the zero), an int32
// 0, then the message's binary form (its ID record, the int32 entry count, the entries).

// False when the stream refused a part.
[[nodiscard]] bool writeDelivery(FStream& stream, const std::string& receiverName, const FMessage& message);

// The message of a delivery's bytes, with the receiver name; empty when the name record is too
// long, the reserved word is not 0, or the message does not read back whole. Objects inside are
// only made from the classes a message may carry (texts).
[[nodiscard]] IPtr<FMessage> readDelivery(const std::vector<char>& bytes, std::string& receiverName);

// Reads what the peer sends until it ends the connection: false (bytes incomplete) when the
// peer sends more than maxBytes, fails, or does not end within timeoutMs all told, or when the
// socket is closed meanwhile.
[[nodiscard]] bool receiveWhole(
    NSocket& socket, std::vector<char>& bytes, std::size_t maxBytes, std::int32_t timeoutMs);

} // namespace Net::detail
