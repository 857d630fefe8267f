/*
 * Connects the desktop requests to Qt. Web addresses go to the system launcher, and a save
 * location comes from a modal Qt save dialog built from the request's title, prompt, MIME type and
 * suggested name.
 */
#include "app/DesktopIntegration.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>

namespace pallowmere {

bool SystemDesktopServices::openURL(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

std::optional<std::filesystem::path>
FileDialogSaveLocationChooser::chooseSaveLocation(const SaveLocationRequest& request)
{
    // Parented to the active window so it stays above it; with no active window the dialog is
    // top-level.
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
    dialog.setMimeTypeFilters({QString::fromStdString(request.mimeType)});
    dialog.selectFile(QString::fromStdString(request.defaultName));
    // A read-only dialog offers no "Create Folder".
    dialog.setOption(QFileDialog::ReadOnly, !request.allowsFolderCreation);
    // A cancelled dialog, or an accepted one with no selected file, yields no location.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    // The file system's own bytes for the name, whatever the locale.
    return std::filesystem::path(QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString());
}

} // namespace pallowmere
