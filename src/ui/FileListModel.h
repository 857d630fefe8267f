#pragma once

#include <QAbstractListModel>
#include <QStringList>

#include <filesystem>
#include <vector>

namespace pallowmere {

// The files of the next batch as rows of a list view: each shown by the name the window gives it, with
// its full path as the help text, both as shown text (shownLine).
class FileListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces every row at once; `names` holds one shown name per file, in the same order.
    void setFiles(std::vector<std::filesystem::path> files, QStringList names);
    const std::vector<std::filesystem::path>& files() const { return files_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // A path as shown text, for help texts and object names.
    static QString pathText(const std::filesystem::path& path);

private:
    std::vector<std::filesystem::path> files_;
    QStringList names_;
};

} // namespace pallowmere
