#pragma once

#include "checking/CheckResults.h"

#include <QAbstractListModel>

#include <filesystem>
#include <optional>
#include <vector>

namespace pallowmere {

// The results of a batch as rows of a list view, one per result in the order given. A result is found
// by its path, which identifies it in the model.
class FileResultListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role
    {
        PathRole = Qt::UserRole + 1, // QString of the result's path
        // const FileCheckResult*, valid until the next setResults; reaches the delegate through proxies.
        ResultRole,
    };

    explicit FileResultListModel(QObject* parent = nullptr);

    // Replaces every row at once; the views keep nothing of the rows before. The rows keep each result
    // without its evidence, which no row shows and which may list every page of a large file.
    void setResults(const std::vector<FileCheckResult>& results);
    const std::vector<FileCheckResult>& results() const { return results_; }

    // The result of a row of this model, or none for an index of another model or out of range.
    const FileCheckResult* result(const QModelIndex& index) const;
    std::optional<int> row(const std::filesystem::path& path) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<FileCheckResult> results_;
};

} // namespace pallowmere
