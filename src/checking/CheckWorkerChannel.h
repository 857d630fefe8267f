#pragma once

#include "base/Files.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// The socket between the engine and a lane's worker: framed messages, some carrying a descriptor.
namespace pallowmere::CheckWorkerChannel {

// Sends all of bytes, with the descriptor (when not -1) attached to the first of them. False once the
// peer is gone; never raises SIGPIPE.
bool sendAll(int socket, std::string_view bytes, int descriptor = -1);

enum class Received
{
    some,       // bytes were appended
    nothingYet, // only without waiting
    ended,      // the peer closed its end, or the socket failed
};

// One read: appends what has arrived to buffer and the descriptors that came with it to descriptors,
// which are close-on-exec. A message cut short of its descriptors counts as the end.
Received receiveSome(int socket, std::string& buffer, std::vector<Files::ScopedFD>& descriptors, bool wait);

// Waits until the socket is readable or the time is up; false when it is up.
bool waitReadable(int socket, std::chrono::milliseconds timeout);

} // namespace pallowmere::CheckWorkerChannel
