// SPDX-License-Identifier: MIT
// The profile holds the password only sealed (shared/secrets), under
// "COURLET"/"MPW.sealed"; an empty password is an empty "MPW". A plain "MPW"
// left by an earlier version is used and replaced by the sealed form at the
// next save. A sealed value that does not open (another key) stays as it is
// until a new password is saved over it.

#include "mailcheck/state/checker_settings.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/profile/profile_file.h"
#include "shared/secrets/password_store.h"

namespace mailcheck {
namespace {

// Keeps one settings record in memory and moves it between that memory and an INI profile. A load
// decodes the numeric block first and turns to the texts and the password only if the block is
// good; a save takes a copy of the record through the same tables in the other direction. The
// record, the profile name and the open profile share one mutex. Only a load opens the profile, so
// a save needs a load that succeeded before it. Changes touch memory alone until a save follows.
constexpr const char* BlockApp = "Courlet";
constexpr const char* BlockKey = "WINPOS";
constexpr const char* TextApp = "COURLET";
constexpr const char* PasswordKey = "MPW";
constexpr const char* SealedPasswordKey = "MPW.sealed";
// "1" when the password may go without encryption (see checker_settings.h).
constexpr const char* AllowPlainKey = "PLAINPASSWORD";
constexpr std::size_t TextBuffer = CheckerTextLimit + 1;

// Pairs a key with a pointer to the member it fills, so load and save walk one list and cannot
// disagree on a key.
struct TextSetting {
    const char* key;
    std::string CheckerSettings::*field;
};
// The password is not listed here because it takes its own path through sealing.
constexpr TextSetting Texts[] = {
    {"MAILSERVER", &CheckerSettings::MailServer},
    {"USERNAME", &CheckerSettings::UserName},
    {"Wave", &CheckerSettings::WaveFile},
    {"mprog", &CheckerSettings::MailProgram},
    {"mprogargs", &CheckerSettings::MailProgramArgs},
    {"dloadname", &CheckerSettings::DownloadBaseName},
    {"FQQLPATH", &CheckerSettings::ChatFolder},
};

// The position in this table is the file format: entry i lives at bytes i*4 to i*4+3, so
// AutocheckSeconds, entry 4, is at 16..19 and HailAction, entry 20, at 80..83. Inserting or moving
// an entry shifts the meaning of stored profiles. A missing entry would still compile and leave a
// null member pointer at the end, which the loops below would follow.
std::int32_t CheckerSettings::*const Words[CheckerUsedWords] = {
    &CheckerSettings::WindowX,
    &CheckerSettings::WindowY,
    &CheckerSettings::WindowWidth,
    &CheckerSettings::WindowHeight,
    &CheckerSettings::AutocheckSeconds,
    &CheckerSettings::StartupMode,
    &CheckerSettings::MinimizeAtStartup,
    &CheckerSettings::NotifyWhen,
    &CheckerSettings::NotifyMethod,
    &CheckerSettings::PopupAutoclose,
    &CheckerSettings::PopupAutocloseSeconds,
    &CheckerSettings::PopupSuspended,
    &CheckerSettings::SuspendMinutes,
    &CheckerSettings::PopupBeep,
    &CheckerSettings::StartProgramOnNotify,
    &CheckerSettings::StartPreviewOnNotify,
    &CheckerSettings::MaxLinesToDownload,
    &CheckerSettings::QueryOnPreviewOpen,
    &CheckerSettings::FloatToTop,
    &CheckerSettings::HailDetection,
    &CheckerSettings::HailAction,
};

struct Store {
    std::mutex mutex;
    CheckerSettings record;
    std::string profileName = CheckerProfileName;
    std::unique_ptr<profile::ProfileFile> profile;  // kept by the last load that opened it
};

// Built at the first call, which the language makes thread-safe, so the order of static
// initialisation does not matter.
Store& TheStore() {
    static Store store;
    return store;
}

// Ends the text at its first NUL, then limits its length: 300 bytes keep the first 259. Without a
// NUL, find gives npos and substr keeps the whole text.
std::string Cut(std::string text) {
    text = text.substr(0, text.find('\0'));
    if (text.size() > CheckerTextLimit) text.resize(CheckerTextLimit);
    return text;
}

// A plain password wins even when a sealed one is present. An absent and an empty plain value look
// the same here, and both lead on to the sealed one.
std::string ReadPassword(const profile::IniDocument& contents) {
    std::string plain = contents.String(TextApp, PasswordKey, "", TextBuffer);
    if (!plain.empty()) return plain;
    const std::optional<std::string> sealed = contents.Data(TextApp, SealedPasswordKey);
    if (!sealed) return {};
    const std::optional<std::string> password = secrets::UnsealPassword(*sealed);
    if (!password) {
        secrets::ReportPasswordProblem(secrets::PasswordProblem::CannotDecrypt);
        return {};
    }
    return Cut(*password);
}

}  // namespace

// Shifts the unsigned value, so the bytes come out the same on any host: 300 is 0x12c and gives 2c
// 01 00 00, and -1 gives four ff bytes.
std::string EncodeCheckerBlock(const CheckerSettings& s) {
    std::string bytes(CheckerBlockSize, '\0');
    for (std::size_t i = 0; i < CheckerUsedWords; ++i) {
        const auto value = static_cast<std::uint32_t>(s.*Words[i]);
        for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<char>((value >> (8 * b)) & 0xff);
    }
    for (std::size_t i = 0; i < s.Reserved.size(); ++i)
        bytes[CheckerUsedWords * 4 + i] = static_cast<char>(s.Reserved[i]);
    return bytes;
}

bool DecodeCheckerBlock(std::string_view bytes, CheckerSettings& s) {
    // Checked before the first assignment, so a refused block leaves the caller's record as it
    // was.
    if (bytes.size() != CheckerBlockSize) return false;
    for (std::size_t i = 0; i < CheckerUsedWords; ++i) {
        std::uint32_t value = 0;
        // The cast to an unsigned byte comes first: where char is signed, a byte of 0xff would
        // otherwise widen to all ones and spoil the higher bytes.
        for (int b = 0; b < 4; ++b)
            value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i * 4 + b])) << (8 * b);
        s.*Words[i] = static_cast<std::int32_t>(value);
    }
    for (std::size_t i = 0; i < s.Reserved.size(); ++i)
        s.Reserved[i] = static_cast<std::uint8_t>(bytes[CheckerUsedWords * 4 + i]);
    return true;
}

int PopupAutocloseMs(const CheckerSettings& s) {
    // The clamp comes before the multiplication, so the product stays within int: 0 gives 1000, 6
    // gives 6000 and 90 gives 60000.
    return std::clamp(s.PopupAutocloseSeconds, MinPopupAutocloseSeconds, MaxPopupAutocloseSeconds) * 1000;
}

// Dropping the open profile makes the next load open the new name. Until then a save returns
// false; the record in memory is not touched.
void SetCheckerProfileName(std::string name) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.profileName = std::move(name);
    store.profile.reset();
}

CheckerSettings LoadCheckerSettings() {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    // A profile once opened is reused; a failed open is tried again at the next load.
    if (!store.profile) store.profile = profile::ProfileFile::Open(store.profileName);
    CheckerSettings loaded;  // the defaults, all strings empty
    if (store.profile) {
        const profile::IniDocument contents = store.profile->Read();
        const std::optional<std::string> block = contents.Data(BlockApp, BlockKey);
        if (block && DecodeCheckerBlock(*block, loaded)) {
            for (const TextSetting& text : Texts)
                loaded.*text.field = contents.String(TextApp, text.key, "", TextBuffer);
            loaded.Password = ReadPassword(contents);
            loaded.AllowPlainTextPassword = contents.String(TextApp, AllowPlainKey, "", 8) == "1";
        }
    }
    // Replaces the whole record, so changes not yet saved are lost, also when the profile gave
    // nothing but defaults.
    store.record = loaded;
    return loaded;
}

// Holds the lock through the reading, sealing and writing, so other users of the record wait until
// the file work ends.
bool SaveCheckerSettings() {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    if (!store.profile) return false;  // the last load could not open it
    const CheckerSettings s = store.record;
    const std::optional<std::string> current = store.profile->Read().Data(TextApp, SealedPasswordKey);
    std::optional<std::string> sealed;
    bool keepSealed = false;
    // A sealed value that does not open compares unequal to the password, so it is replaced by a
    // new seal just like a changed one.
    if (!s.Password.empty()) {
        // An unchanged password keeps its sealed form.
        sealed = current && secrets::UnsealPassword(*current) == s.Password
                     ? current
                     : secrets::SealPassword(s.Password);
        if (!sealed) secrets::ReportPasswordProblem(secrets::PasswordProblem::CannotProtect);
    } else {
        // An empty password in the record may only mean that the load could not open the sealed
        // one. Saving a new window position must not erase it.
        keepSealed = current && !secrets::UnsealPassword(*current);  // kept for its key
    }
    return store.profile->Update([&](profile::IniDocument& document) {
        document.SetData(BlockApp, BlockKey, EncodeCheckerBlock(s));
        // Texts changed in memory have not been through the length limit yet, so they are cut here
        // to what a load accepts.
        for (const TextSetting& text : Texts) document.SetString(TextApp, text.key, Cut(s.*text.field));
        if (sealed) {
            document.SetData(TextApp, SealedPasswordKey, *sealed);
            document.Remove(TextApp, PasswordKey);
        } else if (s.Password.empty()) {
            document.SetString(TextApp, PasswordKey, "");
            if (!keepSealed) document.Remove(TextApp, SealedPasswordKey);
        }
        // A password that could not be sealed is not written at all.
        // Written only once allowed, so that older profiles keep their keys.
        if (s.AllowPlainTextPassword)
            document.SetString(TextApp, AllowPlainKey, "1");
        else
            document.Remove(TextApp, AllowPlainKey);
    });
}

CheckerSettings CurrentCheckerSettings() {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    return store.record;
}

// The callback runs under the mutex, which is not recursive: calling load, save or
// CurrentCheckerSettings from inside it would deadlock.
void ChangeCheckerSettings(const std::function<void(CheckerSettings&)>& change) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    change(store.record);
}

}  // namespace mailcheck
