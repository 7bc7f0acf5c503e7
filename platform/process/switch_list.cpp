// SPDX-License-Identifier: MIT
// The switch list: every process of ours keeps one small file named after its
// pid in a per-user directory, listing its top-level windows and their titles.
//
// File format (text, one record a line):
//   vantrel-switchlist 1 <process start time>
//   <window id> TAB <title, with \ \n \r \t written as \\ \n \r \t>
// The start time (field 22 of /proc/<pid>/stat) tells a live owner from an
// unrelated process that got the same pid later.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/process/process.h"

namespace switchlist {
namespace {

constexpr const char* Header = "vantrel-switchlist 1";
constexpr std::size_t MaxFileSize = 64 * 1024;  // a list file is a few lines; larger ones are not ours

struct OwnEntries {
    std::mutex mutex;
    std::map<unsigned, std::string> titles;
};

OwnEntries& Own() {
    static OwnEntries own;
    return own;
}

std::string DirectoryName() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/vantrel-switchlist";
    return "/tmp/vantrel-switchlist-" + std::to_string(::geteuid());
}

// Creates the directory (mode 0700) and makes sure it is a real directory of
// this user that nobody else can write to; empty when it cannot be used.
std::string Directory() {
    const std::string dir = DirectoryName();
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0) return {};
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return {};
    if ((info.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return {};
    return dir;
}

bool ParseNumber(std::string_view text, unsigned long long& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Field 22 of /proc/<pid>/stat; 0 when it cannot be read.
unsigned long long StartTime(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int index = 3; index <= 22 && (fields >> field); ++index) {
        if (index == 22) {
            unsigned long long value = 0;
            return ParseNumber(field, value) ? value : 0;
        }
    }
    return 0;
}

bool ProcessAlive(pid_t pid, unsigned long long startTime) {
    if (pid <= 0) return false;
    if (::kill(pid, 0) != 0 && errno != EPERM) return false;
    if (startTime == 0) return true;
    const unsigned long long now = StartTime(pid);
    return now == 0 || now == startTime;
}

std::string EscapeTitle(const std::string& title) {
    std::string out;
    for (char c : title) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string UnescapeTitle(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            default:
                out += text[i];
        }
    }
    return out;
}

bool ReadSmallFile(const std::string& path, std::string& content) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    content.clear();
    char buffer[4096];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
        if (content.size() > MaxFileSize) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}

// Parses one process's file; false when it is not a list file of ours.
bool ParseListFile(const std::string& content, pid_t pid, unsigned long long& startTime,
                   std::vector<Entry>& out) {
    std::istringstream lines(content);
    std::string line;
    if (!std::getline(lines, line)) return false;
    const std::string prefix = std::string(Header) + ' ';
    if (line.compare(0, prefix.size(), prefix) != 0) return false;
    if (!ParseNumber(std::string_view(line).substr(prefix.size()), startTime)) return false;
    while (std::getline(lines, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        unsigned long long window = 0;
        if (!ParseNumber(std::string_view(line).substr(0, tab), window) || window > 0xffffffffULL) continue;
        out.push_back(
            {pid, static_cast<unsigned>(window), UnescapeTitle(std::string_view(line).substr(tab + 1))});
    }
    return true;
}

// Pid named by a list file "<pid>" or a temporary file ".<pid>.XXXXXX"; 0 otherwise.
pid_t PidOfFileName(std::string_view name, bool& temporary) {
    temporary = !name.empty() && name[0] == '.';
    if (temporary) {
        name.remove_prefix(1);
        const std::size_t dot = name.find('.');
        if (dot == std::string_view::npos) return 0;
        name = name.substr(0, dot);
    }
    unsigned long long pid = 0;
    if (!ParseNumber(name, pid) || pid == 0 || pid > 0x7fffffffULL) return 0;
    return static_cast<pid_t>(pid);
}

// Rewrites this process's file from its entries (removes it when there are none).
// Called with Own().mutex held.
void WriteOwnFile(const std::map<unsigned, std::string>& titles) {
    const std::string dir = Directory();
    if (dir.empty()) return;
    const pid_t pid = ::getpid();
    const std::string path = dir + "/" + std::to_string(pid);
    if (titles.empty()) {
        ::unlink(path.c_str());
        return;
    }
    std::string content = std::string(Header) + ' ' + std::to_string(StartTime(pid)) + '\n';
    for (const auto& [window, title] : titles)
        content += std::to_string(window) + '\t' + EscapeTitle(title) + '\n';

    std::string temp = dir + "/." + std::to_string(pid) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return;
    bool ok = true;
    std::size_t written = 0;
    while (ok && written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
        } else {
            written += static_cast<std::size_t>(n);
        }
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) ::unlink(temp.c_str());
}

}  // namespace

void SetEntry(unsigned window, const std::string& title) {
    OwnEntries& own = Own();
    std::lock_guard lock(own.mutex);
    own.titles[window] = title;
    WriteOwnFile(own.titles);
}

void RemoveEntry(unsigned window) {
    OwnEntries& own = Own();
    std::lock_guard lock(own.mutex);
    if (own.titles.erase(window) == 0) return;
    WriteOwnFile(own.titles);
}

std::vector<Entry> Entries() {
    std::vector<Entry> entries;
    const std::string dir = Directory();
    if (dir.empty()) return entries;
    DIR* listing = ::opendir(dir.c_str());
    if (listing == nullptr) return entries;
    while (const dirent* item = ::readdir(listing)) {
        const std::string name = item->d_name;
        bool temporary = false;
        const pid_t pid = PidOfFileName(name, temporary);
        if (pid == 0) continue;
        const std::string path = dir + "/" + name;
        if (temporary) {
            // Left behind by a process that ended while writing its file.
            if (!ProcessAlive(pid, 0)) ::unlink(path.c_str());
            continue;
        }
        std::string content;
        unsigned long long startTime = 0;
        std::vector<Entry> found;
        const bool parsed = ReadSmallFile(path, content) && ParseListFile(content, pid, startTime, found);
        if (!ProcessAlive(pid, parsed ? startTime : 0)) {
            ::unlink(path.c_str());  // a stale entry of a process that has ended
            continue;
        }
        if (parsed) entries.insert(entries.end(), found.begin(), found.end());
    }
    ::closedir(listing);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.pid != b.pid ? a.pid < b.pid : a.window < b.window;
    });
    return entries;
}

}  // namespace switchlist
