// SPDX-License-Identifier: MIT
// Helper for the profile tests: writes `count` keys "<tag>_<n>" to a profile,
// one change at a time, and rewrites the shared key "LAST" each time.
// Usage: profile_writer FILE TAG COUNT. Exit code 0 when every write succeeded.

#include <cstdlib>
#include <string>

#include "platform/profile/profile_file.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::string tag = argv[2];
    const int count = std::atoi(argv[3]);
    const auto profile = profile::ProfileFile::Open(argv[1]);
    if (!profile) return 3;
    for (int n = 0; n < count; ++n) {
        const std::string key = tag + "_" + std::to_string(n);
        const bool ok = profile->Update([&](profile::IniDocument& document) {
            document.SetString("Quillet", key, "value of " + key);
            document.SetData("Quillet", "LAST", tag + std::string(1, '\0') + std::to_string(n));
        });
        if (!ok) return 4;
    }
    return 0;
}
