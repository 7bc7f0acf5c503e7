// SPDX-License-Identifier: MIT
#include "shared/file_checks.h"

#include <glob.h>
#include <sys/stat.h>

namespace {

bool IsRegularFile(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool FileExists(const std::string& fileSpec) {
    if (fileSpec.empty()) return false;
    glob_t found{};
    // GLOB_PERIOD: a wildcard may stand for the leading "." of a hidden file.
    const int rc = ::glob(fileSpec.c_str(), GLOB_NOSORT | GLOB_PERIOD, nullptr, &found);
    bool exists = false;
    if (rc == 0) {
        for (std::size_t i = 0; i < found.gl_pathc && !exists; ++i) exists = IsRegularFile(found.gl_pathv[i]);
    }
    ::globfree(&found);  // the search is closed in every case
    return exists;
}

bool PathExists(const std::string& path, std::size_t limit) {
    if (path.size() > limit || path.empty()) return false;
    std::string lookup = path;
    if (lookup.size() > 1 && lookup.back() == '/') lookup.pop_back();
    struct stat st {};
    return ::stat(lookup.c_str(), &st) == 0;
}
