// SPDX-License-Identifier: MIT
#include "mailcheck/check/programs.h"

#include <unistd.h>

#include "shared/file_checks.h"
#include "shared/start_program.h"

namespace mailcheck {
namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    // For "/mail" the part before the slash is empty, which would mean the current directory, so
    // the root is named outright.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

MailProgramCheck CheckMailProgram(const std::string& program) {
    // Tested first, so that an unset program gets its own warning and not the one for a wrong
    // path.
    if (program.empty()) return MailProgramCheck::NotSet;
    if (!PathExists(program, CheckerPathLimit)) return MailProgramCheck::NotFound;
    return MailProgramCheck::Start;
}

std::string MailProgramFolder(const std::string& program) { return FolderOf(program); }

void StartMailProgram(const CheckerSettings& s, const std::function<void(const std::string& text)>& warn) {
    switch (CheckMailProgram(s.MailProgram)) {
        case MailProgramCheck::NotSet:
            warn(std::string(NoMailProgramWarning));
            return;
        case MailProgramCheck::NotFound:
            warn(std::string(BadMailProgramWarning));
            return;
        case MailProgramCheck::Start:
            // The string_view passes the arguments as one text to be split into words;
            // StartChatProgramForHail passes a vector, whose items are already separate.
            StartProgram(s.MailProgram, std::string_view(s.MailProgramArgs),
                         MailProgramFolder(s.MailProgram));
            return;
    }
}

// A configured folder is taken as it is, with no fallback: if the program is missing there, the
// start fails. PATH is tried only when ChatFolder is empty.
std::string ChatProgramPath(const std::string& chatFolder, const std::string& ownFolder) {
    std::string folder = chatFolder.empty() ? ownFolder : chatFolder;
    // "/opt/chat" and "/opt/chat/" both give "/opt/chat/vantrel".
    if (folder.empty() || folder.back() != '/') folder += '/';
    std::string path = folder + ChatProgramName;
    // Installed, the checker lives in a private folder and the chat program
    // is a command on PATH.
    if (chatFolder.empty() && ::access(path.c_str(), X_OK) != 0) path = ChatProgramName;
    return path;
}

bool StartChatProgramForHail(const CheckerSettings& s) {
    // The own folder only helps to find the program; the start folder stays ChatFolder, even when
    // that is empty.
    const std::string path = ChatProgramPath(s.ChatFolder, FolderOf(process::OwnExecutable()));
    return StartProgram(path, std::vector<std::string>{ChatStartArgument}, s.ChatFolder).has_value();
}

std::string ExecutableName(pid_t pid) {
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    char target[4096];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    // The process may have ended, or its link may not be readable by this user. The empty name
    // then matches no program.
    if (n <= 0) return {};
    // readlink adds no terminating zero, so the length has to come from n.
    std::string path(target, static_cast<std::size_t>(n));
    // Linux adds this suffix when the file was removed or replaced while running, as in an
    // upgrade. "/usr/bin/vantrel (deleted)" still gives "vantrel".
    const std::string deleted = " (deleted)";
    if (path.ends_with(deleted)) path.resize(path.size() - deleted.size());
    return path.substr(path.rfind('/') + 1);
}

bool IsChatProgramRunning(const SwitchListReader& read, const ExecutableNameOf& executableOf) {
    const std::string title = ChatWindowTitle;
    for (const switchlist::Entry& entry : read()) {
        // An entry without a window does not count, even if its process is the chat program.
        if (entry.window == 0) continue;
        // The added space lets "Vantrel     Connected to ..." match but not a longer word such as
        // "Vantrelish".
        if (entry.title == title || entry.title.starts_with(title + " ")) return true;
        // Asked after the title, so a matching title saves the lookup of the process.
        if (executableOf(entry.pid) == ChatProgramName) return true;
    }
    return false;
}

}  // namespace mailcheck
