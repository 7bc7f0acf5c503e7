// SPDX-License-Identifier: MIT
// List boxes: items with a handle each, sorted insertion when the template
// says so, single or extended selection.

#include "platform/window/internal.h"
#include "platform/window/widgets.h"

namespace win {

using namespace detail;

namespace {

// Data role for an item's handle, above Qt::UserRole so that it stays clear of the roles Qt uses
// itself.
constexpr int HandleRole = Qt::UserRole + 1;

// A non-null list implies a non-null rec, so callers test list alone. It is null when the id finds
// no control or the control is another kind of widget.
struct ListRef {
    WindowPtr rec;
    QListWidget* list = nullptr;
};

ListRef List(Hwnd dialog, int id) {
    const WindowPtr c = ControlRecord(dialog, id);
    if (!c) return {};
    return {c, qobject_cast<QListWidget*>(c->widget.data())};
}

// Sorting ignores case, as list boxes sorted by name do; equal names keep
// their order of insertion.
bool SortsBefore(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

}  // namespace

// Returns the index the item got, which in a sorted box depends on its text, or -1 without a list.
int ListInsert(Hwnd dialog, int id, const std::string& text) {
    return OnGui<int>(
        [&] {
            const auto [rec, list] = List(dialog, id);
            if (!list) return -1;
            const QString t = Latin1(text);
            int index = list->count();
            if (rec->style & Sorted) {
                // Steps past the items that do not sort after the new one: "pear" put into apple,
                // Pear, plum passes apple and the equal Pear and lands at index 2.
                index = 0;
                while (index < list->count() && !SortsBefore(t, list->item(index)->text())) ++index;
            }
            auto* item = new QListWidgetItem(t);
            // Zero is also what ListHandle returns for a missing item, so a zero handle does not
            // prove that the item exists.
            item->setData(HandleRole, QVariant::fromValue<qlonglong>(0));
            list->insertItem(index, item);
            return index;
        },
        -1);
}

int ListCount(Hwnd dialog, int id) {
    return OnGui<int>([=] {
        const auto [rec, list] = List(dialog, id);
        return list ? list->count() : 0;
    });
}

std::string ListItemText(Hwnd dialog, int id, int index) {
    return OnGui<std::string>([=]() -> std::string {
        const auto [rec, list] = List(dialog, id);
        // item() gives null for an index out of range, so a bad index ends in an empty string.
        const QListWidgetItem* item = list ? list->item(index) : nullptr;
        return item ? FromQt(item->text()) : std::string();
    });
}

void ListSetHandle(Hwnd dialog, int id, int index, std::intptr_t handle) {
    OnGuiVoid([=] {
        const auto [rec, list] = List(dialog, id);
        if (QListWidgetItem* item = list ? list->item(index) : nullptr) {
            item->setData(HandleRole, QVariant::fromValue<qlonglong>(handle));
        }
    });
}

std::intptr_t ListHandle(Hwnd dialog, int id, int index) {
    return OnGui<std::intptr_t>([=]() -> std::intptr_t {
        const auto [rec, list] = List(dialog, id);
        const QListWidgetItem* item = list ? list->item(index) : nullptr;
        return item ? static_cast<std::intptr_t>(item->data(HandleRole).toLongLong()) : 0;
    });
}

void ListSelect(Hwnd dialog, int id, int index, bool select) {
    OnGuiVoid([=] {
        const auto [rec, list] = List(dialog, id);
        QListWidgetItem* item = list ? list->item(index) : nullptr;
        if (!item) return;
        // Making an item current selects it here and drops the previous choice. With extended
        // selection that would clear the other selected items, so there the item is selected by
        // itself and becomes current with NoUpdate.
        if (select && list->selectionMode() == QAbstractItemView::SingleSelection) {
            list->setCurrentItem(item);
        } else {
            item->setSelected(select);
            if (select) list->setCurrentItem(item, QItemSelectionModel::NoUpdate);
        }
        if (select) list->scrollToItem(item);
    });
}

// Walks the selection: start with -1 and pass each result back as after. With items 1 and 4
// selected the calls give 1, 4, -1.
int ListSelection(Hwnd dialog, int id, int after) {
    return OnGui<int>(
        [=] {
            const auto [rec, list] = List(dialog, id);
            if (!list) return -1;
            for (int i = std::max(0, after + 1); i < list->count(); ++i) {
                if (list->item(i)->isSelected()) return i;
            }
            return -1;
        },
        -1);
}

void ListDelete(Hwnd dialog, int id, int index) {
    OnGuiVoid([=] {
        const auto [rec, list] = List(dialog, id);
        // takeItem passes ownership to the caller, hence the delete; the items behind it move down
        // one index.
        if (list && index >= 0 && index < list->count()) delete list->takeItem(index);
    });
}

void ListDeleteAll(Hwnd dialog, int id) {
    OnGuiVoid([=] {
        const auto [rec, list] = List(dialog, id);
        if (list) list->clear();
    });
}

}  // namespace win
