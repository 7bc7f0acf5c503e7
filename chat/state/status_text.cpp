// SPDX-License-Identifier: MIT
#include "chat/state/status_text.h"

#include "chat/state/connection_state.h"
#include "chat/state/hail_state.h"
#include "chat/state/local_address.h"
#include "chat/state/settings.h"

namespace chat {

namespace {

constexpr std::size_t MaxText = 259;

// Drops the tail, so in an overlong status the parts appended last, such as the clock, are lost
// first.
std::string Cut(std::string text) {
    if (text.size() > MaxText) text.resize(MaxText);
    return text;
}

}  // namespace

// Works from its inputs alone, without shared state; BuildTitle collects them. The partner fields
// are ignored unless connected, so old values there do no harm.
std::string ComposeTitle(const TitleInputs& in) {
    std::string title = "Vantrel";
    if (in.connected)
        title.append("     Connected to ").append(in.partnerName).append(" at ").append(in.partnerAddress);
    return Cut(std::move(title));
}

StatusComposition ComposeStatus(const StatusInputs& in) {
    StatusComposition out;
    // -1 without direct hail, whatever the monitor mode; with it, 1 for mode 0 and 2 for any other
    // mode.
    out.colorIndex = in.directHailActive ? (in.monitorMode != 0 ? 2 : 1) : -1;
    const std::string r = std::to_string(in.receivePort);
    const std::string t = std::to_string(in.transmitPort);
    std::string& s = out.text;
    if (in.kind == StatusKind::WhileListening) {
        s = "Listening for connection on Ports : R:" + r + "  T:" + t + "  ";
        if (!in.localAddress.empty()) s.append("at : ").append(in.localAddress);
    } else {
        // Only exactly 1 shows the PGP mark, while useMachineIp counts as set for any value but 0.
        if (in.pgpEnabled == 1) s = "PGP    ";
        s.append(in.useMachineIp == 0 ? "INET" : "NETW");
        s.append("    Ports   R:").append(r).append("  T:").append(t);
        s.append("  F:").append(std::to_string(in.filePort));
        s.append(in.monitorStop ? "    Hail Monitor OFF" : "    Hail Monitor ON");
        // While connected, the setting alone decides, whatever the kind. Without a connection the
        // setting is ignored, and the clock appears only for SessionEnded.
        const bool showClock = in.connected ? in.showElapsedTime != 0 : in.kind == StatusKind::SessionEnded;
        if (showClock) s.append("    ").append(in.elapsedText);
    }
    s = Cut(std::move(s));
    return out;
}

// Hours are not padded, minutes and seconds have two digits: 3725 gives "1:02:05". A value outside
// 0..ElapsedWrap-1 is shown as "0:00:00".
std::string FormatElapsed(int seconds) {
    if (seconds < 0 || seconds >= ElapsedWrap) seconds = 0;
    const int minutes = seconds / 60 % 60;
    const int secs = seconds % 60;
    std::string text = std::to_string(seconds / 3600) + ':';
    text.push_back(static_cast<char>('0' + minutes / 10));
    text.push_back(static_cast<char>('0' + minutes % 10));
    text.push_back(':');
    text.push_back(static_cast<char>('0' + secs / 10));
    text.push_back(static_cast<char>('0' + secs % 10));
    return text;
}

// Later changes of the connection or the partner show in TitleText only after another call.
void BuildTitle() {
    TitleInputs in;
    in.connected = Connected != 0;
    in.partnerName = PartnerName.Get();
    in.partnerAddress = PartnerAddress.Get();
    TitleText.Set(ComposeTitle(in));
}

// Publishes the text in StatusText but only returns the colour index, which is left to the caller
// to apply.
int BuildStatus(StatusKind kind) {
    StatusInputs in;
    in.kind = kind;
    in.directHailActive = DirectHailActive != 0;
    in.monitorMode = Settings.MonitorMode;
    in.receivePort = Settings.ReceivePort;
    in.transmitPort = Settings.TransmitPort;
    in.filePort = Settings.FilePort;
    in.useMachineIp = Settings.UseMachineIp;
    in.pgpEnabled = Settings.PgpEnabled;
    in.monitorStop = MonitorStop != 0;
    in.connected = Connected != 0;
    in.showElapsedTime = Settings.ShowElapsedTime;
    in.localAddress = LocalAddress.Get();
    in.elapsedText = ElapsedText.Get();
    const StatusComposition out = ComposeStatus(in);
    StatusText.Set(out.text);
    return out.colorIndex;
}

// Shows the count first and raises it afterwards: a tick that finds 0 displays "0:00:00" and
// leaves 1 for the next.
int ElapsedTick() {
    int seconds = ElapsedSeconds;
    // Counting started at 0; anything outside the clock's range starts it again.
    if (seconds < 0 || seconds >= ElapsedWrap) seconds = 0;
    // Has to be set before BuildStatus, which reads ElapsedText back; the other way round the
    // status would show the previous tick's time.
    ElapsedText.Set(FormatElapsed(seconds));
    const int color = BuildStatus(StatusKind::Normal);
    // May store ElapsedWrap itself; the range check of the next tick then turns it into 0.
    ElapsedSeconds = seconds + 1;
    return color;
}

}  // namespace chat
