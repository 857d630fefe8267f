/*
 * Keeps the next batch's file paths and their shown names for a list view; setFiles replaces both
 * in one reset, and data serves the names and the full paths.
 */
#include "ui/FileListModel.h"

#include "ui/ShownText.h"

namespace pallowmere {

void FileListModel::setFiles(std::vector<std::filesystem::path> files, QStringList names)
{
    beginResetModel();
    files_ = std::move(files);
    names_.clear();
    // Each name goes through shownLine when it is stored, not on every paint.
    for (const QString& name : names) {
        names_ << shownLine(name);
    }
    endResetModel();
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(files_.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // A row past the end of the names gets an empty string from value().
        return names_.value(index.row());
    case Qt::ToolTipRole:
        // The help text is the full path as shownPath renders it.
        return pathText(files_[static_cast<std::size_t>(index.row())]);
    default:
        return {};
    }
}

QString FileListModel::pathText(const std::filesystem::path& path)
{
    return shownPath(path);
}

} // namespace pallowmere
