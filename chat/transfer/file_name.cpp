// SPDX-License-Identifier: MIT
#include "chat/transfer/file_name.h"

namespace chat::transfer {

std::string_view LastPathComponent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string SanitizeOfferedName(std::string_view offered) {
    std::string name(LastPathComponent(offered));
    if (name.size() > LongestFileName) name.resize(LongestFileName);
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/') c = NameReplacement;
    }
    if (name.empty() || name == "." || name == "..") return std::string(DefaultReceivedName);
    return name;
}

std::string JoinTargetPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.ends_with('/')) path.push_back('/');
    path.append(SanitizeOfferedName(name));
    return path;
}

std::string PartialPath(std::string_view target, int attempt) {
    std::string path(target);
    if (attempt > 0) path.append(".").append(std::to_string(attempt));
    path.append(".part");
    return path;
}

}  // namespace chat::transfer
