// SPDX-License-Identifier: MIT
// Menus from templates: the frame's menu bar and popup menus owned by windows.
// A check mark is the program's to set: choosing an item does not toggle it.

#include <QCursor>
#include <QMenu>
#include <QMenuBar>

#include "platform/window/internal.h"

namespace win {
namespace detail {
namespace {

// Holds the mark the program set. Qt flips a checkable action's own state when the user chooses
// it, so that state cannot serve as the record.
constexpr const char* CheckedProperty = "win.checked";

// Recurses through the template, for a menu bar and a menu alike, and records items other than
// separators in maps. A submenu's own entry goes in before its children's; of two items with the
// same id the later one replaces the earlier in the map.
template <typename Container>
void FillInto(Container* container, const std::vector<MenuItem>& items, MenuMaps& maps,
              const std::function<void(int)>& onChoose, const std::function<void(int)>& onOpen) {
    for (const MenuItem& item : items) {
        if (item.flags & MenuSeparator) {
            container->addSeparator();
            continue;
        }
        const int id = item.id;
        if (!item.submenu.empty()) {
            QMenu* sub = container->addMenu(MnemonicText(item.text));
            QAction* action = sub->menuAction();
            action->setEnabled(!(item.flags & MenuDisabled));
            maps.items[id] = action;
            maps.submenus[id] = sub;
            // aboutToShow comes before the menu is on screen, so onOpen can still change its
            // items.
            QObject::connect(sub, &QMenu::aboutToShow, sub, [onOpen, id] { onOpen(id); });
            FillInto(sub, item.submenu, maps, onChoose, onOpen);
            continue;
        }
        QAction* action = container->addAction(MnemonicText(item.text));
        action->setEnabled(!(item.flags & MenuDisabled));
        const bool checked = (item.flags & MenuChecked) != 0;
        action->setProperty(CheckedProperty, checked);
        action->setCheckable(checked);
        action->setChecked(checked);
        maps.items[id] = action;
        QObject::connect(action, &QAction::triggered, action, [action, onChoose, id] {
            // Qt has already toggled a checkable action when triggered arrives. The stored mark is
            // put back before onChoose runs, so the callback starts from the program's mark and
            // may set a new one.
            const bool mark = action->property(CheckedProperty).toBool();
            if (action->isCheckable() && action->isChecked() != mark) action->setChecked(mark);
            onChoose(id);
        });
    }
}

// The menu is a child of the owner's widget and goes with it, so the QPointer can be null while
// the entry still stands in Popups.
struct Popup {
    Hwnd owner = NoWindow;
    QPointer<QMenu> menu;
    MenuMaps maps;
};
// GUI thread only.
std::map<PopupMenu, std::shared_ptr<Popup>>& Popups() {
    static auto* popups = new std::map<PopupMenu, std::shared_ptr<Popup>>;
    return *popups;
}
// Starts at 1 because LoadPopupMenu returns 0 for failure.
PopupMenu nextPopup = 1;

// Popup menus owned by the dialog or one of its controls.
std::vector<std::shared_ptr<Popup>> PopupsWithin(Hwnd dialog) {
    std::vector<std::shared_ptr<Popup>> found;
    const WindowPtr d = DialogFor(dialog);
    if (!d) return found;
    for (const auto& [handle, popup] : Popups()) {
        const WindowPtr owner = Find(popup->owner);
        if (owner && (owner->hwnd == d->hwnd || owner->parent == d->hwnd)) found.push_back(popup);
    }
    // These are shared pointers, so a caller's popup and its maps outlive an erase from Popups by
    // a handler it runs.
    return found;
}

// The frame behind a frame or its client.
WindowPtr MenuFrame(Hwnd w) {
    WindowPtr rec = Live(w);
    if (rec && rec->kind == WindowKind::Dialog && rec->parent != NoWindow) rec = Live(rec->parent);
    return rec;
}

// The frame's own menus win over popups that use the same id; among popups the lowest handle wins,
// which is the one loaded first.
QAction* FindMenuAction(Hwnd frame, int itemId) {
    if (const WindowPtr rec = MenuFrame(frame)) {
        auto it = rec->menus.items.find(itemId);
        if (it != rec->menus.items.end() && it->second) return it->second;
    }
    for (const auto& popup : PopupsWithin(frame)) {
        auto it = popup->maps.items.find(itemId);
        if (it != popup->maps.items.end() && it->second) return it->second;
    }
    return nullptr;
}

}  // namespace

void FillMenu(QMenu* menu, const std::vector<MenuItem>& items, MenuMaps& maps,
              const std::function<void(int)>& onChoose, const std::function<void(int)>& onOpen) {
    FillInto(menu, items, maps, onChoose, onOpen);
}

void FillMenuBar(QMenuBar* bar, const std::vector<MenuItem>& items, MenuMaps& maps,
                 const std::function<void(int)>& onChoose, const std::function<void(int)>& onOpen) {
    FillInto(bar, items, maps, onChoose, onOpen);
}

// Climbs from the item to the top: finds the submenu whose actions contain it, puts that id in
// front, then goes on from that submenu's own action. An item in submenu 20 inside submenu 10
// gives 10, 20; a top-level or unknown item gives an empty path.
std::vector<int> SubmenuPath(const MenuMaps& maps, int itemId) {
    std::vector<int> path;
    auto it = maps.items.find(itemId);
    if (it == maps.items.end() || !it->second) return path;
    const QAction* action = it->second;
    for (bool climbing = true; climbing;) {
        climbing = false;
        for (const auto& [id, sub] : maps.submenus) {
            if (sub && sub->actions().contains(const_cast<QAction*>(action))) {
                path.insert(path.begin(), id);
                action = sub->menuAction();
                climbing = true;
                break;
            }
        }
    }
    return path;
}

bool ChooseFromMenus(MenuMaps& maps, Hwnd notify, int itemId, std::uint32_t mods) {
    auto it = maps.items.find(itemId);
    if (it == maps.items.end() || !it->second) return false;
    // A handler reached through Deliver may delete the action, so a QPointer watches it and is
    // tested again after the loop.
    const QPointer<QAction> action = it->second;
    ScopedKeyState keys(mods);
    // As the user opens them: each submenu on the way hears InitMenu first.
    for (int submenu : SubmenuPath(maps, itemId)) {
        auto sub = maps.items.find(submenu);
        // A disabled submenu blocks what lies below it, though the submenus outside it have heard
        // InitMenu by then.
        if (sub == maps.items.end() || !sub->second || !sub->second->isEnabled()) return false;
        Deliver(notify, {Msg::InitMenu, submenu});
    }
    // Tested only now, since an InitMenu handler may just have enabled or disabled the item.
    if (!action || !action->isEnabled()) return false;
    // Choosing a submenu merely opens it: InitMenu goes out for it and nothing is triggered.
    if (action->menu()) {
        Deliver(notify, {Msg::InitMenu, itemId});
        return true;
    }
    action->trigger();
    return true;
}

bool ChoosePopupItem(Hwnd dialog, int itemId, std::uint32_t mods) {
    for (const auto& popup : PopupsWithin(dialog)) {
        // The first popup that has the id decides: if its item is disabled the answer is false,
        // even when a later popup has the same id.
        if (popup->maps.items.count(itemId)) return ChooseFromMenus(popup->maps, popup->owner, itemId, mods);
    }
    return false;
}

void DropPopupMenusOf(Hwnd owner) {
    for (auto it = Popups().begin(); it != Popups().end();) {
        if (it->second->owner == owner) {
            // deleteLater, because the menu may still be handling the event that led here. Popups
            // owned by the window's controls stay, as their owner is another handle.
            if (it->second->menu) it->second->menu->deleteLater();
            it = Popups().erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace detail

using namespace detail;

// Works on submenus too, since their actions are in maps.items under their own ids.
void EnableMenuItem(Hwnd frame, int itemId, bool enable) {
    OnGuiVoid([=] {
        if (QAction* a = FindMenuAction(frame, itemId)) a->setEnabled(enable);
    });
}

bool IsMenuItemEnabled(Hwnd frame, int itemId) {
    return OnGui<bool>([=] {
        const QAction* a = FindMenuAction(frame, itemId);
        return a && a->isEnabled();
    });
}

void CheckMenuItem(Hwnd frame, int itemId, bool checked) {
    OnGuiVoid([=] {
        QAction* a = FindMenuAction(frame, itemId);
        if (!a || a->menu()) return;
        // The handler in FillInto restores whatever this property says, so without this line the
        // next choice of the item would bring the old mark back.
        a->setProperty(CheckedProperty, checked);
        if (checked) a->setCheckable(true);
        a->setChecked(checked);
        if (!checked) a->setCheckable(false);  // no empty check box where none is set
    });
}

bool IsMenuItemChecked(Hwnd frame, int itemId) {
    return OnGui<bool>([=] {
        const QAction* a = FindMenuAction(frame, itemId);
        return a && a->property(CheckedProperty).toBool();
    });
}

// Builds a new menu with its own handle at each call, even for the same template and owner.
// Returns 0 when the template is unknown or the owner is not live.
PopupMenu LoadPopupMenu(int menuId, Hwnd owner) {
    return OnGui<PopupMenu>([=]() -> PopupMenu {
        const MenuTemplate* t = FindMenuTemplate(menuId);
        const WindowPtr o = Live(owner);
        if (!t || !o) return 0;
        auto popup = std::make_shared<Popup>();
        popup->owner = owner;
        popup->menu = new QMenu(o->widget);
        const auto choose = [owner](int id) {
            // Read at the moment of choice: the command is posted and runs later, when the keys
            // may already be up.
            const std::uint32_t mods = KeyState();
            PostToGui([owner, id, mods] {
                ScopedKeyState keys(mods);
                Deliver(owner, {Msg::Command, id, static_cast<std::intptr_t>(CommandSource::Menu)});
            });
        };
        // Delivered at once rather than posted, so that the owner can adjust the items before the
        // menu appears.
        const auto open = [owner](int id) { Deliver(owner, {Msg::InitMenu, id}); };
        FillMenu(popup->menu, t->items, popup->maps, choose, open);
        const PopupMenu handle = nextPopup++;
        Popups()[handle] = popup;
        return handle;
    });
}

void ShowPopupMenu(PopupMenu menu) {
    OnGuiVoid([=] {
        auto it = Popups().find(menu);
        // popup() returns without waiting for a choice; that reaches the owner later as a Command.
        if (it != Popups().end() && it->second->menu) it->second->menu->popup(QCursor::pos());
    });
}

}  // namespace win
