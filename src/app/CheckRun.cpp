#include "app/CheckRun.h"

#include "checking/CheckEngine.h"

#include <QLoggingCategory>
#include <QString>

#include <utility>

namespace pallowmere {
namespace {

Q_LOGGING_CATEGORY(checkingLog, "org.pallowmere.checking")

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
    CheckEngine::Options options;
    options.workerFailureLog = [](const std::string& message) {
        qCWarning(checkingLog).noquote() << QString::fromStdString(message);
    };
    const CheckEngine engine(spec, std::move(options));
    try {
        return std::make_unique<EngineCheckRun>(engine.run(std::move(files), std::move(ready)));
    } catch (const CheckWorkerUnavailable& error) {
        qCCritical(checkingLog).noquote()
            << "check worker unavailable:" << QString::fromStdString(error.what());
        throw;
    }
}

} // namespace pallowmere
