// SPDX-License-Identifier: MIT
#include "chat/addons/pgp_bridge.h"

#include <cstdlib>

#include "chat/addons/pgp_gpg.h"
#include "chat/state/connection_state.h"
#include "chat/state/settings.h"
#include "chat/window/status_window.h"

namespace chat {
namespace {

// The longest message text the receiver keeps (its buffer less the NUL).
constexpr std::size_t MaxMessageText = 4095;

// Sets PgpEnabled; a change is stored and shown ("PGP" in the status line).
void SetPgpEnabled(int on) {
    if (Settings.PgpEnabled.exchange(on) == on) return;
    SaveSettings();
    ShowStatus(Listening != 0 ? StatusKind::WhileListening : StatusKind::Normal);
}

// The program, with PGP support switched on; nullopt (switched off) when missing.
std::optional<std::string> AvailableProgram() {
    const std::optional<std::string> program = FindPgpProgram(Settings.PgpProgram.Get(), std::getenv("PATH"));
    SetPgpEnabled(program ? 1 : 0);
    return program;
}

}  // namespace

bool PgpEncrypt(std::string& text) {
    const std::optional<std::string> program = AvailableProgram();
    if (!program) return false;
    std::optional<std::string> cipher = GpgEncrypt(*program, Settings.PgpUserId.Get(), text, RunGpg);
    if (!cipher || cipher->empty()) return false;
    text = std::move(*cipher);
    return true;
}

bool PgpDecrypt(std::string& message) {
    const std::size_t close = message.find('>');
    if (close == std::string::npos) return false;
    const std::optional<std::string> program = AvailableProgram();
    if (!program) return false;
    const std::string_view cipher = std::string_view(message).substr(close + 1);
    const std::optional<std::string> plain =
        GpgDecrypt(*program, Settings.PgpPassPhrase.Get(), cipher, RunGpg);
    if (!plain) return false;
    std::string prefix = message.substr(0, close + 1);
    message = prefix + FitDecrypted(*plain, MaxMessageText - prefix.size());
    return true;
}

}  // namespace chat
