/*
 * Holds a batch's results and serves them to views by row: display and accessible text from the
 * file name, a pointer to the stored result, and its path. Each result is stored as
 * withEvidenceCut(0) returns it.
 */
#include "ui/FileResultListModel.h"

#include "ui/ShownText.h"

namespace pallowmere {

FileResultListModel::FileResultListModel(QObject* parent)
    : QAbstractListModel(parent)
{}

void FileResultListModel::setResults(const std::vector<FileCheckResult>& results)
{
    beginResetModel();
    results_.clear();
    results_.reserve(results.size());
    for (const FileCheckResult& result : results) {
        results_.push_back(result.withEvidenceCut(0));
    }
    endResetModel();
}

const FileCheckResult* FileResultListModel::result(const QModelIndex& index) const
{
    // An index of another model, including a proxy's, is rejected; it must be mapped to this model
    // first.
    if (!index.isValid() || index.model() != this || index.row() < 0 ||
        static_cast<std::size_t>(index.row()) >= results_.size()) {
        return nullptr;
    }
    return &results_[static_cast<std::size_t>(index.row())];
}

std::optional<int> FileResultListModel::row(const std::filesystem::path& path) const
{
    // This is a linear scan; the first result with an equal path wins, and no match gives nullopt.
    for (std::size_t index = 0; index < results_.size(); ++index) {
        if (results_[index].path == path) {
            return static_cast<int>(index);
        }
    }
    return std::nullopt;
}

int FileResultListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(results_.size());
}

QVariant FileResultListModel::data(const QModelIndex& index, int role) const
{
    const FileCheckResult* shown = result(index);
    if (shown == nullptr) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return shownLine(shown->fileName);
    case Qt::AccessibleTextRole:
        // The accessible text is the name followed by ", " and the conclusion's label.
        return shownLine(shown->fileName) + QStringLiteral(", ") +
               QString::fromUtf8(label(shown->conclusion));
    case ResultRole:
        // This points into results_, so it stays valid only until the next setResults.
        return QVariant::fromValue(shown);
    case PathRole:
        return QString::fromStdString(shown->path.string());
    default:
        return {};
    }
}

} // namespace pallowmere
