/*
 * Converts Qt strings and file paths to UTF-8 std::string, passes them through ShownText's line or
 * evidence rule, and converts the result back to QString.
 */
#include "ui/ShownText.h"

#include "base/ShownText.h"

#include <QFile>

namespace pallowmere {

QString shownLine(const QString& outside)
{
    return shownLine(outside.toStdString());
}

QString shownLine(const std::string& outside)
{
    return QString::fromStdString(ShownText::line(outside));
}

QString shownPath(const std::filesystem::path& path)
{
    // decodeName reads the path's native bytes in the file system's encoding before the line rule
    // runs.
    return shownLine(QFile::decodeName(QByteArray::fromStdString(path.string())));
}

QString shownEvidence(const QString& outside)
{
    return QString::fromStdString(ShownText::evidence(outside.toStdString()));
}

} // namespace pallowmere
