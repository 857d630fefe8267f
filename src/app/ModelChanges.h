#pragma once

#include <functional>
#include <utility>

namespace pallowmere {

// What the model publishes, in the order its signals are sent.
enum class ModelProperty
{
    specs,
    selectedSpecID,
    folderPath,
    files,
    results,
    summary,
    isRunning,
    progressText,
    currentFileName,
    runTotal,
    runCompleted,
    errorMessage,
    selectedResultID,
    ruleFilter,
    lastReceiptPath,
    specDetailID,
    pendingSpecImport,
    skippedItemCount,
    omittedByLimitCount,
    includeSubfolders,
    updateState,
};

// Collects the properties the parts of the model assign and publishes them once the outermost
// operation has ended, so an observer never sees a half-changed model and may call back into it.
// Every assignment counts, also one that keeps the value: observers are told of every write.
class ModelChanges
{
public:
    // Called with the set of assigned properties, one bit per ModelProperty.
    using Publish = std::function<void(unsigned changed)>;

    explicit ModelChanges(Publish publish)
        : publish_(std::move(publish))
    {}

    // Holds back publication while it lives; operations nest.
    class Scope
    {
    public:
        explicit Scope(ModelChanges& changes)
            : changes_(changes)
        {
            ++changes_.depth_;
        }
        ~Scope()
        {
            if (--changes_.depth_ == 0) {
                changes_.publish();
            }
        }

        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ModelChanges& changes_;
    };

    template <typename Value>
    void assign(Value& field, Value value, ModelProperty property)
    {
        field = std::move(value);
        mark(property);
    }
    void mark(ModelProperty property);

    static bool contains(unsigned changed, ModelProperty property) { return (changed & bit(property)) != 0; }

private:
    static unsigned bit(ModelProperty property) { return 1U << static_cast<unsigned>(property); }
    void publish();

    Publish publish_;
    unsigned changed_ = 0;
    int depth_ = 0;
};

} // namespace pallowmere
