#include "app/CheckRun.h"

#include "checking/CheckEngine.h"

#include <utility>

namespace pallowmere {
namespace {

class EngineCheckRun final : public CheckRun
{
public:
    explicit EngineCheckRun(std::unique_ptr<CheckEventStream> stream)
        : stream_(std::move(stream))
    {}

    std::optional<CheckEvent> tryNext() override { return stream_->tryNext(); }

private:
    // Ending the stream cancels the batch without waiting for file work.
    std::unique_ptr<CheckEventStream> stream_;
};

} // namespace

std::unique_ptr<CheckRun> startEngineRun(const Spec& spec, std::vector<std::filesystem::path> files,
                                         std::function<void()> ready)
{
    // The engine holds only constants; the batch it starts does not need it afterwards.
    const CheckEngine engine(spec);
    return std::make_unique<EngineCheckRun>(engine.run(std::move(files), std::move(ready)));
}

} // namespace pallowmere
