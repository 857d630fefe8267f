/*
 * A FeedTransport that never touches the network: fetch stores each request with its completion in
 * a queue. The test finishes any stored request in any order with complete(index, result), which
 * passes the result to that request's completion.
 */
#pragma once

#include "updates/FeedTransport.h"

#include <deque>
#include <utility>

namespace pallowmere {

// Keeps every request until the test completes it, in any order.
class FakeFeedTransport final : public FeedTransport
{
public:
    struct Pending
    {
        FeedRequest request;
        Completion completion;
    };

    void fetch(const FeedRequest& request, Completion completion) override
    {
        pending.push_back(Pending{request, std::move(completion)});
    }

    void complete(std::size_t index, FeedFetchResult result)
    {
        // The entry is moved out and erased before its completion runs, so a completion that
        // queues a new fetch sees a consistent queue. at() throws std::out_of_range on an index
        // past the end.
        Pending request = std::move(pending.at(index));
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(index));
        request.completion(std::move(result));
    }

    std::deque<Pending> pending;
};

} // namespace pallowmere
