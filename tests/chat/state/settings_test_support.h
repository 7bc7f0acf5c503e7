// SPDX-License-Identifier: MIT
#pragma once
// A private folder for one settings test: the profile lives there, and
// XDG_CONFIG_HOME points there so that the password key file does too.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "chat/state/settings.h"
#include "shared/secrets/password_store.h"

namespace chat {

// Redirects process-wide settings state into a fresh temporary directory for the lifetime of one
// object. The constructor points the environment variable, the password program name and the
// profile name at test values. The destructor closes the profile, puts the variable back and
// deletes the directory. Since the whole process shares this state, two such objects must not
// overlap.
class SettingsFolder {
public:
    SettingsFolder() {
        // mkdtemp replaces the six X characters in place, so it needs a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "settings_test_XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfig_ = old;
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        secrets::SetPasswordProgram("vantrel");
        CloseSettingsProfile();
        ForgetRunningHailListenLevel();
        ProfileFileName.Set(Profile().string());
    }
    ~SettingsFolder() {
        CloseSettingsProfile();
        ForgetRunningHailListenLevel();
        secrets::SetPasswordNoticeHandler(nullptr);
        // An empty optional means the variable was unset before, which is not the same as set to
        // an empty string.
        if (oldConfig_) {
            ::setenv("XDG_CONFIG_HOME", oldConfig_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        std::filesystem::remove_all(root_);
    }
    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path Profile() const { return root_ / "VANTREL.INI"; }
    std::filesystem::path KeyFile() const { return root_ / "config" / "vantrel" / "password.key"; }

    static std::string FileText(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path root_;
    std::optional<std::string> oldConfig_;
};

}  // namespace chat
