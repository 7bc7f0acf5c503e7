// SPDX-License-Identifier: MIT
// The program's resources: dialog, menu and accelerator templates by id.
// Registered once at start-up; read from any thread afterwards.

#include <map>
#include <mutex>

#include "platform/window/window.h"

namespace win {
namespace {

struct Resources {
    std::mutex mutex;
    // std::map keeps element addresses stable, so the pointers handed out stay valid.
    std::map<int, DialogTemplate> dialogs;
    std::map<int, MenuTemplate> menus;
    std::map<int, AccelTemplate> accels;
};
Resources& TheResources() {
    static Resources* resources = new Resources;
    return *resources;
}

template <typename T>
const T* FindIn(const std::map<int, T>& table, int id) {
    std::lock_guard lock(TheResources().mutex);
    auto it = table.find(id);
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace

void RegisterDialog(DialogTemplate t) {
    std::lock_guard lock(TheResources().mutex);
    TheResources().dialogs.insert_or_assign(t.id, std::move(t));
}

void RegisterMenu(MenuTemplate t) {
    std::lock_guard lock(TheResources().mutex);
    TheResources().menus.insert_or_assign(t.id, std::move(t));
}

void RegisterAccelTable(AccelTemplate t) {
    std::lock_guard lock(TheResources().mutex);
    TheResources().accels.insert_or_assign(t.id, std::move(t));
}

const DialogTemplate* FindDialogTemplate(int id) { return FindIn(TheResources().dialogs, id); }
const MenuTemplate* FindMenuTemplate(int id) { return FindIn(TheResources().menus, id); }
const AccelTemplate* FindAccelTable(int id) { return FindIn(TheResources().accels, id); }

}  // namespace win
