/*
 * Moves bytes and descriptors over a Unix stream socket with sendmsg and recvmsg, passing
 * descriptors as SCM_RIGHTS control data. sendAll loops until every byte is out, attaching the
 * descriptor to its first send only. receiveSome does one read and collects the descriptors that
 * came with it, and waitReadable polls before a read.
 */
#include "checking/CheckWorkerChannel.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace pallowmere::CheckWorkerChannel {

namespace {

// Room for a few descriptors: a peer that attaches more gets MSG_CTRUNC, which ends the exchange.
constexpr std::size_t descriptorRoom = 4;

} // namespace

bool sendAll(int socket, std::string_view bytes, int descriptor)
{
    bool attach = descriptor >= 0;
    while (!bytes.empty() || attach) {
        iovec data{const_cast<char*>(bytes.data()), bytes.size()};
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        if (attach) {
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr* header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(header), &descriptor, sizeof descriptor);
        }
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; a result of 0 or less
        // ends the send as failed.
        const ssize_t n = Files::retryOnInterrupt([&] { return sendmsg(socket, &message, MSG_NOSIGNAL); });
        if (n <= 0) {
            return false;
        }
        // The descriptor travels with the first bytes accepted; later partial sends must not pass
        // it again.
        attach = false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

Received receiveSome(int socket, std::string& buffer, std::vector<Files::ScopedFD>& descriptors, bool wait)
{
    char chunk[65536];
    iovec data{chunk, sizeof chunk};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(descriptorRoom * sizeof(int))];
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // MSG_CMSG_CLOEXEC sets close-on-exec on received descriptors as they arrive, so none passes
    // into a later exec.
    const int flags = MSG_CMSG_CLOEXEC | (wait ? 0 : MSG_DONTWAIT);
    const ssize_t n = Files::retryOnInterrupt([&] { return recvmsg(socket, &message, flags); });
    if (n < 0 && !wait && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return Received::nothingYet;
    }
    if (n <= 0) {
        return Received::ended;
    }
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) {
            continue;
        }
        // The payload length divided by sizeof(int) gives the count; e.g. two descriptors make a
        // length of CMSG_LEN(8), so 8 / 4 = 2.
        const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t index = 0; index < count; ++index) {
            int descriptor = -1;
            std::memcpy(&descriptor, CMSG_DATA(header) + index * sizeof(int), sizeof descriptor);
            descriptors.emplace_back(descriptor);
        }
    }
    buffer.append(chunk, static_cast<std::size_t>(n));
    // Descriptors that did fit are already owned by descriptors, so they close even though the
    // exchange ends.
    return (message.msg_flags & MSG_CTRUNC) != 0 ? Received::ended : Received::some;
}

bool waitReadable(int socket, std::chrono::milliseconds timeout)
{
    pollfd readable{socket, POLLIN, 0};
    // poll returns 0 on timeout; an error result of -1 also counts as readable, leaving the next
    // read to report it.
    return Files::retryOnInterrupt([&] { return poll(&readable, 1, static_cast<int>(timeout.count())); }) !=
           0;
}

} // namespace pallowmere::CheckWorkerChannel
