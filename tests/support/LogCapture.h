#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <utility>

namespace pallowmere::testing {

/// Collects, while it lives, what one logging category writes at one level; everything else still
/// goes to the handler that was there before. One capture at a time, as Qt has one handler.
class LogCapture
{
public:
    LogCapture(QByteArray category, QtMsgType type)
        : category_(std::move(category))
        , type_(type)
    {
        Q_ASSERT(active_.load() == nullptr);
        active_ = this;
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous_);
        active_ = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const
    {
        const std::lock_guard lock(mutex_);
        return lines_;
    }
    void clear()
    {
        const std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    // Qt may log from any thread, hence the lock.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        LogCapture& capture = *active_.load();
        if (type == capture.type_ && capture.category_ == context.category) {
            const std::lock_guard lock(capture.mutex_);
            capture.lines_.append(message);
        } else if (capture.previous_ != nullptr) {
            capture.previous_(type, context, message);
        }
    }

    static inline std::atomic<LogCapture*> active_ = nullptr;
    const QByteArray category_;
    const QtMsgType type_;
    QtMessageHandler previous_ = nullptr;
    mutable std::mutex mutex_;
    QStringList lines_;
};

} // namespace pallowmere::testing
