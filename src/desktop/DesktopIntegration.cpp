#include "desktop/DesktopIntegration.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>

namespace pallowmere {
namespace {

// The file system's own bytes for the name, whatever the locale.
std::filesystem::path pathOf(const QString& name)
{
    return std::filesystem::path(QFile::encodeName(name).toStdString());
}

QString nameOf(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

} // namespace

bool SystemDesktopServices::openURL(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

void SystemDesktopServices::showInFolder(const std::filesystem::path& file)
{
    const QUrl fileURL = QUrl::fromLocalFile(nameOf(file));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call.setArguments({QStringList{fileURL.toString()}, QString()});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(nameOf(file.parent_path())));
    }
}

std::vector<std::filesystem::path> FileDialogOpenFileChooser::chooseToOpen(const OpenFileRequest& request)
{
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
    switch (request.selection) {
    case OpenFileRequest::Selection::oneFolder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    case OpenFileRequest::Selection::oneFile:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case OpenFileRequest::Selection::files:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    }
    if (!request.mimeType.empty()) {
        dialog.setMimeTypeFilters({QString::fromStdString(request.mimeType)});
    }
    std::vector<std::filesystem::path> chosen;
    if (dialog.exec() == QDialog::Accepted) {
        for (const QString& name : dialog.selectedFiles()) {
            chosen.push_back(pathOf(name));
        }
    }
    return chosen;
}

std::optional<std::filesystem::path>
FileDialogSaveLocationChooser::chooseSaveLocation(const SaveLocationRequest& request)
{
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
    dialog.setMimeTypeFilters({QString::fromStdString(request.mimeType)});
    dialog.selectFile(QString::fromStdString(request.defaultName));
    // A read-only dialog offers no "Create Folder".
    dialog.setOption(QFileDialog::ReadOnly, !request.allowsFolderCreation);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return pathOf(dialog.selectedFiles().constFirst());
}

} // namespace pallowmere
