// SPDX-License-Identifier: MIT
#pragma once
// A profile file: named values (application, key) -> bytes or text, kept in
// one INI file per profile (see ini_document.h for the form).
//
// Several copies of a program may use the same profile at once. Every change
// locks the file (flock), reads it as it is now, applies the change and
// replaces the file atomically (a new file, mode 0600, renamed over the old),
// so no copy loses another's write and no reader ever sees half a file. A
// change that cannot be written whole (a full disk) leaves the file as it was.
// A lock that another process keeps is waited for a bounded time only; the
// change then fails. Reads need no lock. Any thread may use a ProfileFile.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/profile/ini_document.h"

namespace profile {

class ProfileFile {
public:
    // Opens the profile by file name, creating an empty file when it does not
    // exist. A name without a folder is in the current directory; the name is
    // made absolute now, so a later change of directory does not move it.
    // nullptr when the file cannot be read or created. New contents left
    // beside the file by a save that never finished are removed.
    static std::unique_ptr<ProfileFile> Open(const std::string& name);

    const std::string& Path() const { return path_; }

    // The contents as they are on disk now; empty when the file cannot be read.
    IniDocument Read() const;
    // Applies change to the current contents under the lock and saves the
    // result. False when the lock, the read or the save fails; the file then
    // is left as it was.
    bool Update(const std::function<void(IniDocument&)>& change);

    // Keeps a copy of the file as it is now beside it, under the first free
    // name of path+".bak", path+".bak2" ... path+".bak99" (mode 0600; an
    // existing copy is never overwritten). The copy's name; an empty name when
    // the file is empty (nothing to keep); nullopt when no copy could be made.
    std::optional<std::string> KeepCopy() const;

    // Single values, each a Read or an Update of its own.
    std::optional<std::string> QueryData(std::string_view app, std::string_view key) const;
    std::optional<std::size_t> QuerySize(std::string_view app, std::string_view key) const;
    std::string QueryString(std::string_view app, std::string_view key, std::string_view defaultText,
                            std::size_t bufferSize) const;
    bool WriteData(std::string_view app, std::string_view key, std::string_view bytes);
    bool WriteString(std::string_view app, std::string_view key, std::string_view text);
    bool DeleteKey(std::string_view app, std::string_view key);

private:
    explicit ProfileFile(std::string path) : path_(std::move(path)) {}

    std::string path_;
};

}  // namespace profile
