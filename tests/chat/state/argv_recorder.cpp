// SPDX-License-Identifier: MIT
// Helper for the tests of starting copies: writes its arguments (argv[1]...),
// each followed by a newline, to the file named by ARGV_RECORD_FILE. The file
// appears complete at once (written under another name, then renamed).

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* target = std::getenv("ARGV_RECORD_FILE");
    if (target == nullptr) return 2;
    const std::string temp = std::string(target) + ".part";
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (out == nullptr) return 3;
    for (int n = 1; n < argc; ++n) std::fprintf(out, "%s\n", argv[n]);
    if (std::fclose(out) != 0) return 4;
    return std::rename(temp.c_str(), target) == 0 ? 0 : 5;
}
