/*
 * Gives the file list its own tree of accessibility interfaces, because its rows and their remove
 * buttons are only painted. A factory, installed when the first FileListView is built, makes a
 * FileListAccessible for each such view. The list makes and registers a FileRowAccessible for a
 * row when asked, and each row item registers one RemoveButtonAccessible as its only child. Items
 * and buttons hold a RowOfList, a guarded view pointer with a persistent index, so they turn
 * invalid once the view is deleted or the row is gone. A button press and the view's actions are
 * passed on to the delegate and the view.
 */
#include "ui/FileListView.h"

#include "ui/FileRowDelegate.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>

#include <algorithm>
#include <utility>
#include <vector>

namespace pallowmere {

namespace {

// The prefix of a button's name, so the ⊗ on a row named "a.pdf" is announced as "Remove a.pdf".
const QString removeNamePrefix = QStringLiteral("Remove ");

// One row of the list as its item and its button see it; invalid once the row is gone.
class RowOfList
{
public:
    RowOfList(QListView* view, const QModelIndex& index)
        : view_(view)
        , index_(index)
    {}

    // This is false once the view is deleted (the QPointer goes null) or the row leaves the model;
    // a model reset ends every index, so all rows turn invalid together. Callers check it before
    // view() dereferences the pointer.
    bool exists() const { return !view_.isNull() && index_.isValid(); }
    QListView& view() const { return *view_; }
    QModelIndex index() const { return index_; }
    QString name() const
    {
        // The model's accessible text is used first, and the display text when the model gives
        // none for that role.
        const QVariant accessible = index_.data(Qt::AccessibleTextRole);
        return accessible.isValid() ? accessible.toString() : index_.data().toString();
    }
    // The row's rectangle, or a part of it, on the screen.
    QRect onScreen(const QRect& inViewport) const
    {
        // Only the top-left corner is mapped from viewport to screen coordinates; the size is
        // carried over unchanged.
        return {view_->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size()};
    }
    QRect rect() const { return view_->visualRect(index_); }
    // True when the row's rectangle misses the visible viewport; this is reported to tools as
    // offscreen.
    bool scrolledAway() const { return !view_->viewport()->rect().intersects(rect()); }
    // This is the view's own accessible interface, which the factory below makes a
    // FileListAccessible; it may be null.
    QAccessibleInterface* list() const { return QAccessible::queryAccessibleInterface(view_.data()); }
    QWindow* window() const
    {
        const QAccessibleInterface* list = this->list();
        return list != nullptr ? list->window() : nullptr;
    }

private:
    QPointer<QListView> view_;
    QPersistentModelIndex index_;
};

// The ⊗ of a row, which is only painted: a button for assistive tools.
class RemoveButtonAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    explicit RemoveButtonAccessible(RowOfList row)
        : row_(std::move(row))
    {}

    bool isValid() const override { return row_.exists(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return row_.window(); }
    QAccessibleInterface* parent() const override
    {
        // The call goes through the list's child(), so the parent is the same cached row item the
        // list hands out, not a new one.
        QAccessibleInterface* list = row_.list();
        return list != nullptr && isValid() ? list->child(row_.index().row()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid()) {
            return {};
        }
        switch (kind) {
        case QAccessible::Name:
            return removeNamePrefix + row_.name();
        case QAccessible::Description:
            return FileRowDelegate::removeButtonHelp();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        // FileRowDelegate::removeButtonRect places the ⊗ inside the row's viewport rectangle, and
        // the result is then moved to screen coordinates.
        return isValid() ? row_.onScreen(FileRowDelegate::removeButtonRect(row_.rect())) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const auto* delegate = qobject_cast<const FileRowDelegate*>(row_.view().itemDelegate());
        // The button is disabled when the view is, when the view's delegate is not a
        // FileRowDelegate, or while that delegate disallows removal.
        state.disabled = !row_.view().isEnabled() || delegate == nullptr || !delegate->removalEnabled();
        state.offscreen = row_.scrolledAway();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // Only the press action is honoured, and it does nothing on a row that is gone or in a
        // disabled view.
        if (name != pressAction() || !isValid() || !row_.view().isEnabled()) {
            return;
        }
        // The same way as a click: the delegate asks for the removal while removal is allowed.
        if (auto* delegate = qobject_cast<FileRowDelegate*>(row_.view().itemDelegate())) {
            delegate->removeFileOfRow(row_.index().row());
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    RowOfList row_;
};

// A row: an item named by its text, holding its remove button. Besides selecting, it offers the view's
// enabled actions, which act on the current row, so the keyboard's removal is found here too.
class FileRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    explicit FileRowAccessible(RowOfList row)
        : row_(std::move(row))
    {}
    // This unregisters the button that child() registered, so its Id does not outlive the item.
    ~FileRowAccessible() override
    {
        if (buttonID_ != 0) {
            QAccessible::deleteAccessibleInterface(buttonID_);
        }
    }
    FileRowAccessible(const FileRowAccessible&) = delete;
    FileRowAccessible& operator=(const FileRowAccessible&) = delete;

    int row() const { return isValid() ? row_.index().row() : -1; }

    bool isValid() const override { return row_.exists(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return row_.window(); }
    QAccessibleInterface* parent() const override { return row_.list(); }
    // There is one child, index 0, and only while the row exists.
    QAccessibleInterface* child(int index) const override
    {
        if (index != 0 || !isValid()) {
            return nullptr;
        }
        // The button is made on the first request and registered once; later calls return the same
        // interface by its Id, which is why buttonID_ is mutable inside a const method.
        if (buttonID_ == 0) {
            auto* button = new RemoveButtonAccessible(row_);
            buttonID_ = QAccessible::registerAccessibleInterface(button);
        }
        return QAccessible::accessibleInterface(buttonID_);
    }
    int childCount() const override { return isValid() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Only the registered button maps to 0; any other interface, or a button not made yet,
        // gives -1.
        return buttonID_ != 0 && child == QAccessible::accessibleInterface(buttonID_) ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The point is in screen coordinates and is matched against the button's screen rectangle;
        // a point elsewhere in the row gives no child.
        QAccessibleInterface* button = child(0);
        return button != nullptr && button->rect().contains(x, y) ? button : nullptr;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid()) {
            return {};
        }
        switch (kind) {
        case QAccessible::Name:
            return row_.name();
        case QAccessible::Description:
            return row_.index().data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return isValid() ? row_.onScreen(row_.rect()) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QListView& view = row_.view();
        state.focusable = true;
        state.selectable = true;
        // Selection comes from the view's selection model; focus is reported only while the view
        // has focus and this row is current.
        state.selected = view.selectionModel() != nullptr && view.selectionModel()->isSelected(row_.index());
        state.focused = view.hasFocus() && view.currentIndex() == row_.index();
        state.disabled = !view.isEnabled();
        state.offscreen = row_.scrolledAway();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override
    {
        // The toggle comes first, then the text of each enabled, named view action in the view's
        // order; an invalid row offers the toggle only.
        QStringList names{toggleAction()};
        if (isValid()) {
            for (const QAction* action : viewActions()) {
                names << action->text();
            }
        }
        return names;
    }
    QString localizedActionDescription(const QString& name) const override
    {
        // A view action describes itself by its tooltip; the toggle falls back to the standard
        // description.
        const QAction* action = viewAction(name);
        return action != nullptr ? action->toolTip()
                                 : QAccessibleActionInterface::localizedActionDescription(name);
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        QStringList keys;
        if (const QAction* action = viewAction(name)) {
            // Each shortcut of the action is given in the platform's native notation.
            for (const QKeySequence& shortcut : action->shortcuts()) {
                keys << shortcut.toString(QKeySequence::NativeText);
            }
        }
        return keys;
    }
    void doAction(const QString& name) override
    {
        if (!isValid() || !row_.view().isEnabled()) {
            return;
        }
        QListView& view = row_.view();
        if (name == toggleAction()) {
            // The toggle deselects a selected row; otherwise it makes the row current and leaves
            // how it is selected to the view's selection settings.
            if (view.selectionModel()->isSelected(row_.index())) {
                view.selectionModel()->select(row_.index(), QItemSelectionModel::Deselect);
            } else {
                view.setCurrentIndex(row_.index());
            }
        } else if (QAction* action = viewAction(name)) {
            // The row is made current first, because the view's actions act on the current row.
            view.setCurrentIndex(row_.index());
            action->trigger();
        }
    }

private:
    std::vector<QAction*> viewActions() const
    {
        std::vector<QAction*> actions;
        for (QAction* action : row_.view().actions()) {
            // Disabled actions and actions without text are skipped, so only actions that can run
            // and can be named are offered.
            if (action->isEnabled() && !action->text().isEmpty()) {
                actions.push_back(action);
            }
        }
        return actions;
    }
    QAction* viewAction(const QString& name) const
    {
        if (!isValid()) {
            return nullptr;
        }
        const std::vector<QAction*> actions = viewActions();
        // The match is by text, and the first match in the view's order wins.
        const auto found = std::find_if(actions.begin(), actions.end(),
                                        [&](const QAction* action) { return action->text() == name; });
        return found != actions.end() ? *found : nullptr;
    }

    RowOfList row_;
    // 0 means no button has been registered yet.
    mutable QAccessible::Id buttonID_ = 0;
};

// The list: one item per row of its model. Items are made when asked for and dropped once their row is
// gone; the model replaces its rows wholesale, which ends every row's index.
class FileListAccessible final : public QAccessibleWidget
{
public:
    explicit FileListAccessible(QListView* view)
        : QAccessibleWidget(view, QAccessible::List)
    {}
    ~FileListAccessible() override
    {
        for (const auto& [index, id] : rows_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }
    FileListAccessible(const FileListAccessible&) = delete;
    FileListAccessible& operator=(const FileListAccessible&) = delete;

    int childCount() const override
    {
        const QAbstractItemModel* model = view().model();
        // The count is the model's rows under the view's root index; with no model there are none.
        return model != nullptr ? model->rowCount(view().rootIndex()) : 0;
    }
    QAccessibleInterface* child(int row) const override
    {
        const QAbstractItemModel* model = view().model();
        if (model == nullptr || row < 0 || row >= childCount()) {
            return nullptr;
        }
        // The index is taken in the view's model column, so it compares equal to the persistent
        // index stored for that row.
        const QModelIndex index = model->index(row, view().modelColumn(), view().rootIndex());
        // Items of rows that are gone are dropped before the lookup, so a stale item is never
        // returned for a reused row number.
        forgetGoneRows();
        const auto found =
            std::find_if(rows_.begin(), rows_.end(), [&](const auto& entry) { return entry.first == index; });
        if (found != rows_.end()) {
            return QAccessible::accessibleInterface(found->second);
        }
        // On a miss, a new item is made, registered and cached, so repeated calls for a live row
        // return the same interface.
        auto* item = new FileRowAccessible(RowOfList(&view(), index));
        rows_.emplace_back(index, QAccessible::registerAccessibleInterface(item));
        return item;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* item = dynamic_cast<const FileRowAccessible*>(child);
        // Only row items whose parent resolves to this list are accepted; a button or another
        // list's item gives -1.
        return item != nullptr && item->parent() == this ? item->row() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The screen point is mapped into the viewport before the view is asked which row lies
        // there.
        const QModelIndex index = view().indexAt(view().viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = view().currentIndex();
        // A current row is reported only while the view itself has focus.
        return view().hasFocus() && current.isValid() ? child(current.row()) : nullptr;
    }

private:
    QListView& view() const { return *static_cast<QListView*>(widget()); }

    void forgetGoneRows() const
    {
        // Each entry whose persistent index has gone invalid, because its row was removed or the
        // model reset, is unregistered here and then erased.
        const auto gone = std::remove_if(rows_.begin(), rows_.end(), [](const auto& entry) {
            if (entry.first.isValid()) {
                return false;
            }
            QAccessible::deleteAccessibleInterface(entry.second);
            return true;
        });
        rows_.erase(gone, rows_.end());
    }

    // This pairs each row's persistent index with the Id of its registered item; it is mutable
    // because items are made inside the const child().
    mutable std::vector<std::pair<QPersistentModelIndex, QAccessible::Id>> rows_;
};

QAccessibleInterface* fileListAccessible(const QString&, QObject* object)
{
    // The interface is made only for FileListView objects; returning null for any other object
    // leaves it to other factories or to Qt's default.
    auto* view = qobject_cast<FileListView*>(object);
    return view != nullptr ? new FileListAccessible(view) : nullptr;
}

} // namespace

FileListView::FileListView(QWidget* parent)
    : QListView(parent)
{
    // The static local runs the installation once per process, on the first FileListView built;
    // later views skip it.
    [[maybe_unused]] static const bool factoryInstalled = [] {
        QAccessible::installFactory(&fileListAccessible);
        return true;
    }();
}

QSize FileListView::sizeHint() const
{
    // The height hint is whatever maximum height was set on the view, with the default width kept.
    return {QListView::sizeHint().width(), maximumHeight()};
}

} // namespace pallowmere
