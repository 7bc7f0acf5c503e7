// SPDX-License-Identifier: MIT
#include "shared/secrets/password_store.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <set>

#include "platform/files/private_file.h"

namespace secrets {
namespace {

// Guards programName alone. The key file has its own lock in KeyMutex and the notices have theirs
// in NoticeState, so building a path or a message under one of those may still take this one.
std::mutex programMutex;
std::string programName;  // empty: the executable's name

std::string ProgramName() {
    std::lock_guard lock(programMutex);
    return programName.empty() ? std::string(program_invocation_short_name) : programName;
}

constexpr unsigned char SealFormat = 1;
constexpr std::size_t KeySize = crypto_secretbox_KEYBYTES;
constexpr std::size_t NonceSize = crypto_secretbox_NONCEBYTES;
constexpr std::size_t TagSize = crypto_secretbox_MACBYTES;

// The key, wiped when it goes out of scope.
struct Key {
    std::array<unsigned char, KeySize> bytes{};
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    // explicit_bzero is used because a plain memset on an object about to die may be optimised
    // away.
    ~Key() { ::explicit_bzero(bytes.data(), bytes.size()); }
};

// The crypto library is loaded when a password is first sealed or opened,
// not at program start: most starts never need it, and loading it costs
// start-up time.
struct Sodium {
    decltype(&randombytes_buf) random = nullptr;
    decltype(&crypto_secretbox_easy) seal = nullptr;
    decltype(&crypto_secretbox_open_easy) open = nullptr;
};

// F is deduced from the pointer passed in, so nothing checks that the name and the type belong
// together; the caller must pair them correctly.
template <typename F>
bool Resolve(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(::dlsym(library, name));
    return function != nullptr;
}

// The library's functions once it is loaded and set up, or nullptr (no
// password can be sealed or opened then). Kept for the life of the program.
const Sodium* LoadedSodium() {
    // The static is initialised once, even with several threads calling. A failure is remembered
    // too: after a nullptr the library is not tried again until the program restarts.
    static const Sodium* const loaded = []() -> const Sodium* {
        void* library = ::dlopen("libsodium.so.23", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        static Sodium sodium;
        decltype(&sodium_init) init = nullptr;
        // The order matters: init is called last, after all the symbols were found. sodium_init
        // returns 1 when it was already set up, so only a negative value is a failure.
        if (!Resolve(library, "sodium_init", init) || !Resolve(library, "randombytes_buf", sodium.random) ||
            !Resolve(library, "crypto_secretbox_easy", sodium.seal) ||
            !Resolve(library, "crypto_secretbox_open_easy", sodium.open) || init() < 0) {
            ::dlclose(library);
            return nullptr;
        }
        return &sodium;
    }();
    return loaded;
}

std::string ConfigHome() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative path is ignored, as the XDG rules ask, and HOME is tried next.
    if (config != nullptr && config[0] == '/') return config;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        // Without an absolute HOME, the home directory comes from the user database.
        const passwd* entry = ::getpwuid(::getuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    return std::string(home != nullptr ? home : "") + "/.config";
}

std::string KeyDirectory() { return ConfigHome() + "/" + ProgramName(); }

// The difference matters to SealPassword: only Missing lets it create a new key, while Unusable
// makes it give up.
enum class KeyRead { Ok, Missing, Unusable };

// Reads the key file: a regular file of this user holding exactly the key.
// A key file that others may read is made private again.
KeyRead ReadKey(const std::string& path, Key& key) {
    // With O_NOFOLLOW a symbolic link in the file's place fails with an error other than ENOENT,
    // so it counts as Unusable and no new key is made.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT ? KeyRead::Missing : KeyRead::Unusable;
    KeyRead result = KeyRead::Unusable;
    struct stat info {};
    // The checks use the open descriptor, so they apply to the very file that is read below.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        info.st_size == static_cast<off_t>(KeySize)) {
        if ((info.st_mode & 077) != 0) ::fchmod(fd, 0600);
        std::size_t done = 0;
        // read may deliver fewer bytes than asked or be interrupted by a signal; an early end or
        // an error leaves done short and the result Unusable.
        while (done < KeySize) {
            const ssize_t n = ::read(fd, key.bytes.data() + done, KeySize - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (done == KeySize) result = KeyRead::Ok;
    }
    ::close(fd);
    return result;
}

// Tries the full path first and climbs only when a parent is missing. For /home/u/.config/app
// without .config, the first mkdir fails with ENOENT, the recursion makes /home/u/.config, and the
// second mkdir succeeds.
bool MakeDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
    if (errno != ENOENT) return false;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    return MakeDirectory(path.substr(0, slash)) && (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST);
}

// Makes a new key file. It is written under a temporary name and then linked
// to its real name, which fails when another copy of the program was quicker;
// either way the key file is complete whenever it exists.
bool CreateKeyFile(const std::string& path) {
    if (!MakeDirectory(KeyDirectory())) return false;
    // The temporary file sits in the key's own directory because a hard link cannot cross file
    // systems. mkostemp replaces the X characters in place.
    std::string temp = KeyDirectory() + "/.password.key.XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) return false;
    Key fresh;
    // The pointer is used unchecked: callers must have seen LoadedSodium succeed, as SealPassword
    // does.
    LoadedSodium()->random(fresh.bytes.data(), fresh.bytes.size());
    // The bytes are flushed to disk before the link gives them their real name.
    bool ok = ::fchmod(fd, 0600) == 0 &&
              files::WriteAll(fd, std::string_view(reinterpret_cast<const char*>(fresh.bytes.data()),
                                                   fresh.bytes.size())) &&
              ::fsync(fd) == 0;
    // close stands first so that it runs even when an earlier step failed.
    ok = ::close(fd) == 0 && ok;
    // EEXIST counts as success: the other copy's key stands, and SealPassword reads that one back
    // instead of using fresh.
    if (ok && ::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) ok = false;
    ::unlink(temp.c_str());
    return ok;
}

// Serialises reading and creating the key file among this program's threads; other processes are
// handled by the link step in CreateKeyFile.
std::mutex& KeyMutex() {
    static std::mutex mutex;
    return mutex;
}

// The two sets hold the problems already told, so each is reported once per handler.
struct NoticeState {
    std::mutex mutex;
    PasswordNoticeHandler handler;
    std::set<PasswordProblem> reported;
    std::set<SettingsProblem> reportedSettings;
};

NoticeState& Notices() {
    static NoticeState state;
    return state;
}

std::string MessageFor(PasswordProblem problem) {
    switch (problem) {
        case PasswordProblem::CannotDecrypt:
            return "The saved passwords could not be read: the key file " + PasswordKeyFile() +
                   " is missing or does not match them. They stay in the profile until new ones are "
                   "entered: putting the right key file back brings them back. Otherwise please enter the "
                   "passwords again in the settings.";
        case PasswordProblem::CannotProtect:
            return "The passwords could not be saved: the key file " + PasswordKeyFile() +
                   " that protects them could not be created or read.";
    }
    return {};
}

}  // namespace

// The name is part of the key file's path, so set it before the first password is sealed or
// opened; a later change makes both look for a different key.
void SetPasswordProgram(std::string program) {
    std::lock_guard lock(programMutex);
    programName = std::move(program);
}

std::string PasswordKeyFile() { return KeyDirectory() + "/password.key"; }

// The result is binary: a format byte, the nonce, then the tag and the encrypted text. With a
// 24-byte nonce and a 16-byte tag, an 8-character password gives 1 + 24 + 16 + 8 = 49 bytes.
std::optional<std::string> SealPassword(std::string_view password) {
    const Sodium* sodium = LoadedSodium();
    if (sodium == nullptr) return std::nullopt;
    Key key;
    {
        std::lock_guard lock(KeyMutex());
        const std::string path = PasswordKeyFile();
        KeyRead read = ReadKey(path, key);
        // A key file that exists but cannot be used is left alone: it may be
        // the only way back to passwords sealed earlier.
        if (read == KeyRead::Missing && CreateKeyFile(path)) read = ReadKey(path, key);
        if (read != KeyRead::Ok) return std::nullopt;
    }
    std::string sealed(1 + NonceSize + TagSize + password.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    out[0] = SealFormat;
    // Each call draws a new nonce, since repeating one under the same key would break the
    // encryption; sealing the same password twice therefore gives different results.
    sodium->random(out + 1, NonceSize);
    sodium->seal(out + 1 + NonceSize, reinterpret_cast<const unsigned char*>(password.data()),
                 password.size(), out + 1, key.bytes.data());
    return sealed;
}

std::optional<std::string> UnsealPassword(std::string_view sealed) {
    const Sodium* sodium = LoadedSodium();
    if (sodium == nullptr) return std::nullopt;
    // The length check also keeps the subtractions below from wrapping around; the shortest
    // accepted input, 41 bytes, holds an empty password.
    if (sealed.size() < 1 + NonceSize + TagSize || static_cast<unsigned char>(sealed[0]) != SealFormat) {
        return std::nullopt;
    }
    Key key;
    {
        std::lock_guard lock(KeyMutex());
        // No key is created here, as a new one could not open anything sealed before.
        if (ReadKey(PasswordKeyFile(), key) != KeyRead::Ok) return std::nullopt;
    }
    const auto* in = reinterpret_cast<const unsigned char*>(sealed.data());
    const std::size_t boxSize = sealed.size() - 1 - NonceSize;
    std::string password(boxSize - TagSize, '\0');
    // Opening verifies the tag, so a wrong key or altered bytes give nullopt rather than a garbled
    // password.
    if (sodium->open(reinterpret_cast<unsigned char*>(password.data()), in + 1 + NonceSize, boxSize, in + 1,
                     key.bytes.data()) != 0) {
        return std::nullopt;
    }
    return password;
}

void SetPasswordNoticeHandler(PasswordNoticeHandler handler) {
    NoticeState& state = Notices();
    std::lock_guard lock(state.mutex);
    state.handler = std::move(handler);
    // Forgetting what was told lets the new handler hear of each problem once more.
    state.reported.clear();
    state.reportedSettings.clear();
}

namespace {

void Tell(const PasswordNoticeHandler& handler, const std::string& message) {
    if (handler) {
        handler(message);
    } else {
        std::cerr << ProgramName() << ": " << message << '\n';
    }
}

}  // namespace

void ReportPasswordProblem(PasswordProblem problem) {
    NoticeState& state = Notices();
    PasswordNoticeHandler handler;
    {
        std::lock_guard lock(state.mutex);
        if (!state.reported.insert(problem).second) return;
        // The handler is copied and called after the lock is released, so it may itself report a
        // problem or set another handler without a deadlock.
        handler = state.handler;
    }
    Tell(handler, MessageFor(problem));
}

void ReportSettingsProblem(SettingsProblem problem, const std::string& message) {
    NoticeState& state = Notices();
    PasswordNoticeHandler handler;
    {
        std::lock_guard lock(state.mutex);
        // Only the kind of problem is compared: a second message for the same kind is dropped even
        // if its text differs.
        if (!state.reportedSettings.insert(problem).second) return;
        handler = state.handler;
    }
    Tell(handler, message);
}

}  // namespace secrets
