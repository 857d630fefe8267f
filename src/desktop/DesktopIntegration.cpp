/*
 * Connects the application's desktop interfaces to Qt and the session bus. Names cross between Qt
 * strings and file system paths as the file system's own bytes, in both directions. Web addresses
 * go to the system launcher, and a saved file is revealed through the file manager interface. The
 * open and save choosers each keep a map from kind to the last folder chosen. startFolder reads
 * that map before a dialog opens, and the map is written only after the user accepts.
 */
#include "desktop/DesktopIntegration.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace pallowmere {
namespace {

// The file system's own bytes for the name, whatever the locale.
std::filesystem::path pathOf(const QString& name)
{
    return std::filesystem::path(QFile::encodeName(name).toStdString());
}

// The inverse of pathOf: the path's native bytes are decoded the way Qt decodes file names.
QString nameOf(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// Never the working directory, which is wherever the application happened to be started.
QString startFolder(const std::map<std::string, QString>& lastFolders, const std::string& kind)
{
    const auto found = lastFolders.find(kind);
    // A remembered folder that has since been removed, or is no longer a folder, also falls back
    // to the home folder.
    return found != lastFolders.end() && QFileInfo(found->second).isDir() ? found->second : QDir::homePath();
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
    // ShowItems takes a list of file URIs and a startup id; the startup id is left empty.
    call.setArguments({QStringList{fileURL.toString()}, QString()});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    // Any error reply, such as no service owning the file manager name, opens the file's folder
    // instead, without selecting the file.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(nameOf(file.parent_path())));
    }
}

std::vector<std::filesystem::path> FileDialogOpenFileChooser::chooseToOpen(const OpenFileRequest& request)
{
    // Folder requests use the "" key whatever MIME type they carry. A file request with no MIME
    // type shares that key too.
    const std::string kind =
        request.selection == OpenFileRequest::Selection::oneFolder ? "" : request.mimeType;
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.title),
                       startFolder(lastFolders_, kind));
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
    // With no MIME type, every file is listed.
    if (!request.mimeType.empty()) {
        dialog.setMimeTypeFilters({QString::fromStdString(request.mimeType)});
    }
    std::vector<std::filesystem::path> chosen;
    if (dialog.exec() == QDialog::Accepted) {
        for (const QString& name : dialog.selectedFiles()) {
            chosen.push_back(pathOf(name));
        }
        // Only the first selection sets the remembered folder; several chosen files all sit in the
        // one folder the dialog showed.
        if (!chosen.empty()) {
            // A chosen folder is where the next folder dialog opens; chosen files, their folder.
            const QFileInfo first(dialog.selectedFiles().constFirst());
            lastFolders_[kind] = first.isDir() ? first.absoluteFilePath() : first.absolutePath();
        }
    }
    return chosen;
}

std::optional<std::filesystem::path>
FileDialogSaveLocationChooser::chooseSaveLocation(const SaveLocationRequest& request)
{
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.title),
                       startFolder(lastFolders_, request.mimeType));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
    dialog.setMimeTypeFilters({QString::fromStdString(request.mimeType)});
    dialog.selectFile(QString::fromStdString(request.defaultName));
    // A read-only dialog offers no "Create Folder".
    dialog.setOption(QFileDialog::ReadOnly, !request.allowsFolderCreation);
    // Cancelling, or accepting with nothing selected, returns none and leaves the remembered
    // folder as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString chosen = dialog.selectedFiles().constFirst();
    // The file need not exist yet. For example, saving "/home/a/r.pdf" as application/pdf makes
    // "/home/a" the next start for PDF saves.
    lastFolders_[request.mimeType] = QFileInfo(chosen).absolutePath();
    return pathOf(chosen);
}

} // namespace pallowmere
