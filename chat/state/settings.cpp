// SPDX-License-Identifier: MIT
// The settings store: the record "Settings" in the profile application
// "Quillet", as the block "WINPOS" and sixteen strings.
//
// Passwords: "MPW", "MPW2" and "PPASSWORD" hold no password in plain text.
// A password is stored sealed (password_store.h) under its key with ".sealed"
// appended, as a byte array; the plain key then is removed. An empty password
// is stored as an empty plain value, which gives nothing away and keeps the
// sixteen string keys. A non-empty plain value (left by an earlier version)
// is used when found and is sealed by the next save. A sealed value that
// cannot be opened (the key file is missing or another one) stays as it is
// until a new password is entered for it: restoring the key brings it back.
//
// A profile that did not load (damaged, or a block of another size) is kept
// as a copy beside it before the first save writes over it, and a save that
// cannot be done is told to the user once per run; the settings then stay in
// memory and the next save tries again.

#include "chat/state/settings.h"

#include <array>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat/state/settings_block.h"
#include "platform/profile/profile_file.h"
#include "shared/secrets/password_store.h"

namespace chat {

using secrets::PasswordProblem;
using secrets::ReportPasswordProblem;
using secrets::ReportSettingsProblem;
using secrets::SealPassword;
using secrets::SettingsProblem;
using secrets::UnsealPassword;
namespace {

constexpr const char* App = "Quillet";
constexpr const char* BlockKey = "WINPOS";
// "1" when the POP3 password may go without encryption (see settings.h).
constexpr const char* AllowPlainPopKey = "POPPLAIN";

struct StringSetting {
    const char* key;
    SharedText SettingsRecord::*field;
    bool password;
};

// The sixteen strings, in the order a load reads them.
// clang-format off
constexpr StringSetting LoadOrder[] = {
    {"MAILSERVER", &SettingsRecord::PopServer, false},
    {"USERNAME", &SettingsRecord::PopAddress, false},
    {"NICKNAME", &SettingsRecord::Nickname, false},
    {"MPW", &SettingsRecord::PopPassword, true},
    {"MAILSERVER2", &SettingsRecord::SmtpServer, false},
    {"USERNAME2", &SettingsRecord::SmtpAddress, false},
    {"RTNAME", &SettingsRecord::ReplyToName, false},
    {"RTEMA", &SettingsRecord::ReplyToAddress, false},
    {"MPW2", &SettingsRecord::SmtpPassword, true},
    {"DEFDLDIR", &SettingsRecord::DownloadDir, false},
    {"DEFULDIR", &SettingsRecord::UploadDir, false},
    {"ENTRY1FONT", &SettingsRecord::LocalFont, false},
    {"ENTRY2FONT", &SettingsRecord::RemoteFont, false},
    {"PEXEFILE", &SettingsRecord::PgpProgram, false},
    {"PPASSWORD", &SettingsRecord::PgpPassPhrase, true},
    {"PUSERID", &SettingsRecord::PgpUserId, false},
};
// clang-format on

// A save writes the same strings in the same order but one: "MPW2" goes
// straight after "USERNAME2".
constexpr std::array<const StringSetting*, std::size(LoadOrder)> MakeSaveOrder() {
    std::array<const StringSetting*, std::size(LoadOrder)> order{};
    const StringSetting* moved = nullptr;
    for (const StringSetting& setting : LoadOrder) {
        if (std::string_view(setting.key) == "MPW2") moved = &setting;
    }
    std::size_t next = 0;
    for (const StringSetting& setting : LoadOrder) {
        if (&setting == moved) continue;
        order[next++] = &setting;
        if (std::string_view(setting.key) == "USERNAME2") order[next++] = moved;
    }
    return order;
}

constexpr std::array<const StringSetting*, std::size(LoadOrder)> SaveOrder = MakeSaveOrder();

// Gives ProfileFileName its initial value. ProfileFileName, an inline
// variable defined before this one, is constructed first.
[[maybe_unused]] const bool ProfileFileNameReady = [] {
    ProfileFileName.Set(DefaultProfileFileName);
    return true;
}();

std::string SealedKey(const char* key) { return std::string(key) + ".sealed"; }

// The open profile; the mutex also keeps one load or save at a time.
struct Store {
    std::mutex mutex;
    std::unique_ptr<profile::ProfileFile> profile;
    // The record holds what the profile held (or the profile was new): a
    // save may write over it without keeping a copy first.
    bool loaded = false;
    // A copy of the profile that did not load has been kept already.
    bool copyKept = false;
    // The HailListenLevel the program runs with, when it has set one.
    std::optional<std::int32_t> runningHailListenLevel;
};

Store& TheStore() {
    static Store store;
    return store;
}

// Called with the store's mutex held.
profile::ProfileFile* OpenedProfile(Store& store) {
    if (!store.profile) store.profile = profile::ProfileFile::Open(ProfileFileName.Get());
    return store.profile.get();
}

void ApplyDefaults(std::int32_t startPhrasesAtStartup) {
    ApplyBlockDefaults(Settings, startPhrasesAtStartup);
    for (const StringSetting& setting : LoadOrder) (Settings.*setting.field).Set("");
    Settings.AllowPlainPopPassword = 0;
}

// A C string of at most bufferSize - 1 characters.
std::string AsBufferText(std::string text, std::size_t bufferSize) {
    text = text.substr(0, text.find('\0'));
    if (text.size() >= bufferSize) text.resize(bufferSize - 1);
    return text;
}

std::string ReadPassword(const profile::IniDocument& contents, const char* key, std::size_t bufferSize,
                         bool& unreadable) {
    std::string plain = contents.String(App, key, "", bufferSize);
    if (!plain.empty()) return plain;
    const std::optional<std::string> sealed = contents.Data(App, SealedKey(key));
    if (!sealed) return {};
    const std::optional<std::string> password = UnsealPassword(*sealed);
    if (!password) {
        unreadable = true;
        return {};
    }
    return AsBufferText(*password, bufferSize);
}

// One change of the profile, in the order of the save.
struct Change {
    enum Kind { Text, Bytes, Remove } kind;
    std::string key;
    std::string value;
};

// Writes the record in save order. cannotProtect: a password could not be
// sealed (it then is not written at all). False when the profile could not
// be written.
bool SaveTo(profile::ProfileFile& file, bool& cannotProtect) {
    const SettingsBlock block = EncodeSettingsBlock(Settings);
    const profile::IniDocument stored = file.Read();
    std::vector<Change> changes;
    changes.push_back({Change::Bytes, BlockKey, std::string(block.begin(), block.end())});
    for (const StringSetting* entry : SaveOrder) {
        const StringSetting& setting = *entry;
        const std::string value = (Settings.*setting.field).Get();
        if (!setting.password) {
            changes.push_back({Change::Text, setting.key, value});
            continue;
        }
        const std::string sealedKey = SealedKey(setting.key);
        const std::optional<std::string> current = stored.Data(App, sealedKey);
        if (value.empty() && current && !UnsealPassword(*current)) continue;  // kept for its key
        if (value.empty()) {
            changes.push_back({Change::Text, setting.key, ""});
            changes.push_back({Change::Remove, sealedKey, ""});
            continue;
        }
        // An unchanged password keeps its sealed form, so that a save without
        // changes leaves the file as it is.
        const std::optional<std::string> sealed =
            current && UnsealPassword(*current) == value ? current : SealPassword(value);
        if (!sealed) {
            cannotProtect = true;  // never stored in plain text: what is stored stays as it is
            continue;
        }
        changes.push_back({Change::Bytes, sealedKey, *sealed});
        changes.push_back({Change::Remove, setting.key, ""});
    }

    // Written only once allowed, so that a profile of a program that never
    // offered the choice keeps its keys.
    if (Settings.AllowPlainPopPassword != 0)
        changes.push_back({Change::Text, AllowPlainPopKey, "1"});
    else if (stored.Data(App, AllowPlainPopKey))
        changes.push_back({Change::Remove, AllowPlainPopKey, ""});

    return file.Update([&](profile::IniDocument& document) {
        for (const Change& change : changes) {
            switch (change.kind) {
                case Change::Text:
                    document.SetString(App, change.key, change.value);
                    break;
                case Change::Bytes:
                    document.SetData(App, change.key, change.value);
                    break;
                case Change::Remove:
                    document.Remove(App, change.key);
                    break;
            }
        }
    });
}

// Fills the record from the store's profile; called with its mutex held.
void LoadRecord(Store& store, bool& unreadable) {
    store.loaded = false;
    store.copyKept = false;
    const profile::ProfileFile* file = OpenedProfile(store);
    if (file == nullptr) {
        ApplyDefaults(1);
        return;
    }
    const profile::IniDocument contents = file->Read();
    const std::optional<std::string> block = contents.Data(App, BlockKey);
    if (!block || block->size() != SettingsBlockSize) {
        ApplyDefaults(0);
        return;
    }
    store.loaded = true;
    SettingsBlock bytes{};
    std::copy(block->begin(), block->end(), bytes.begin());
    DecodeSettingsBlock(bytes, Settings);

    for (const StringSetting& setting : LoadOrder) {
        SharedText& text = Settings.*setting.field;
        text.Set(setting.password ? ReadPassword(contents, setting.key, text.Capacity(), unreadable)
                                  : contents.String(App, setting.key, "", text.Capacity()));
    }
    Settings.AllowPlainPopPassword = contents.String(App, AllowPlainPopKey, "", 8) == "1" ? 1 : 0;
}

}  // namespace

void LoadSettings() {
    bool unreadable = false;
    {
        Store& store = TheStore();
        std::lock_guard lock(store.mutex);
        LoadRecord(store, unreadable);
        if (store.runningHailListenLevel) Settings.HailListenLevel = *store.runningHailListenLevel;
    }
    // Told after the store is free again: the notice may wait for the user
    // while another thread loads or saves.
    if (unreadable) ReportPasswordProblem(PasswordProblem::CannotDecrypt);
}

void SaveSettings() {
    bool cannotProtect = false;
    bool saved = false;
    std::string keptCopy;
    const std::string name = ProfileFileName.Get();
    {
        Store& store = TheStore();
        std::lock_guard lock(store.mutex);
        // Kept in memory when the profile cannot be opened; the next save tries again.
        if (profile::ProfileFile* file = OpenedProfile(store)) {
            std::optional<std::string> copy = std::string();
            if (!store.loaded && !store.copyKept) {
                copy = file->KeepCopy();
                store.copyKept = copy.has_value();
            }
            if (copy) {
                keptCopy = *copy;
                saved = SaveTo(*file, cannotProtect);
                if (saved) store.loaded = true;
            }
        }
    }
    // Told after the store is free again (see LoadSettings).
    if (!keptCopy.empty()) {
        ReportSettingsProblem(
            SettingsProblem::KeptOldProfile,
            "The settings in " + name +
                " could not be read, so the program started with its defaults. The old file was "
                "kept as " +
                keptCopy + ", and the settings are saved over it from now on.");
    }
    if (!saved) {
        ReportSettingsProblem(
            SettingsProblem::NotSaved,
            "The settings could not be saved in " + name +
                ": the file cannot be written (a full disk, a folder that cannot be written, a "
                "damaged or oversized file, or another program keeping it locked). They stay in "
                "effect until the program ends, and every later save tries again.");
    }
    if (cannotProtect) ReportPasswordProblem(PasswordProblem::CannotProtect);
}

void SetRunningHailListenLevel(std::int32_t level) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.runningHailListenLevel = level;
    Settings.HailListenLevel = level;
}

void ForgetRunningHailListenLevel() {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.runningHailListenLevel.reset();
}

void CloseSettingsProfile() {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.profile.reset();
}

}  // namespace chat
