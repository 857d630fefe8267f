#pragma once

#include <QListView>

namespace pallowmere {

// The file box's list of files. It is as tall as its rows up to the cap it is given as its maximum
// height, so a short list has no empty space and a long one scrolls.
//
// Its rows are painted by a FileRowDelegate, so assistive tools get a tree of its own: the list, one
// item per row named by the row's text, and inside each item the row's remove button, a button named
// "Remove <name>" whose press removes the file as a click on it does. An item also offers the view's
// own actions, which act on the current row (Delete removes its file), with their shortcuts.
class FileListView final : public QListView
{
    Q_OBJECT

public:
    explicit FileListView(QWidget* parent = nullptr);

    QSize sizeHint() const override;
};

} // namespace pallowmere
