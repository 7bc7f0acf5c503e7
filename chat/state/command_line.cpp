// SPDX-License-Identifier: MIT
#include "chat/state/command_line.h"

#include <set>

#include "chat/state/settings.h"

namespace chat {
namespace {

// Turns the program's arguments into a CommandLine and then, as a separate step, records that
// result for the run. ParseCommandLine chooses a parser by the number of arguments, and the
// parsers fill one result that starts with its defaults. Parsing writes no shared state, so
// RunProgram can still leave on exitIfRunning before ApplyCommandLine stores anything.
constexpr std::size_t MaxProfileName = 1023;  // the name buffer holds 1024 bytes

bool BeginsWith(const std::string& arg, const char* prefix) { return arg.rfind(prefix, 0) == 0; }

// "-L", "-M" and "-MC"; false for anything else.
bool ApplyPlainOption(const std::string& arg, StartupOptions& options) {
    if (arg == "-L") {
        options.ListenAtStart = true;
    } else if (arg == "-M") {
        options.MonitorAtStart = true;
    } else if (arg == "-MC") {
        options.ManualConnectAtStart = true;
    } else {
        return false;
    }
    return true;
}

// "-LXX", "-MXX" and "-MCXX"; false for anything else.
bool ApplyExitOption(const std::string& arg, CommandLine& result) {
    if (arg == "-LXX") {
        result.options.ListenAtStart = true;
    } else if (arg == "-MXX") {
        result.options.MonitorAtStart = true;
    } else if (arg == "-MCXX") {
        result.options.ManualConnectAtStart = true;
    } else {
        return false;
    }
    result.exitIfRunning = true;
    return true;
}

// Prefix tests and exact comparisons can share one chain because "-LXX" matches neither "-LR" nor
// "-LN" and so still reaches ApplyExitOption. An argument that nothing recognises leaves the
// result at its defaults.
void ParseSingleArgument(const std::string& arg, CommandLine& result) {
    if (BeginsWith(arg, "-HN")) {
        result.options.ConnectToHailer = true;
        // An unusable argument leaves hail empty while ConnectToHailer stays set; ApplyCommandLine
        // passes that on, which clears HailArgValid.
        result.hail = SplitHailArgument(arg);
    } else if (BeginsWith(arg, "-LR")) {
        result.options.ForceDialUpAddress = true;
        result.options.ListenAtStart = true;
    } else if (BeginsWith(arg, "-LN")) {
        result.options.ForceNetworkAddress = true;
        result.options.ListenAtStart = true;
    } else if (arg == "-XX") {
        result.exitIfRunning = true;
    } else if (BeginsWith(arg, "-NI")) {
        result.profileName = ProfileNameOf(arg);
    } else if (!ApplyPlainOption(arg, result.options)) {
        ApplyExitOption(arg, result);
    }
}

void ParseSeveralArguments(const std::vector<std::string>& args, CommandLine& result) {
    // The set drops repeats, so a smaller size means a duplicate, and then the whole list is
    // ignored: "-L -L" does not even listen.
    if (std::set<std::string>(args.begin(), args.end()).size() != args.size()) return;
    if (BeginsWith(args[0], "-NI")) {
        result.profileName = ProfileNameOf(args[0]);
        return;
    }
    // XX forms count only in first place: "-LXX -M" sets exitIfRunning, but "-M -LXX" only
    // switches the monitor on.
    if (!ApplyPlainOption(args[0], result.options)) ApplyExitOption(args[0], result);
    for (std::size_t n = 1; n < args.size(); ++n) {
        if (BeginsWith(args[n], "-NI")) {
            // The list ends here even when the name is refused, so in "-L -NIx -M" the "-M" is not
            // read and profileName stays empty.
            result.profileName = ProfileNameOf(args[n]);
            return;
        }
        ApplyPlainOption(args[n], result.options);
    }
}

}  // namespace

// The help and version options have no case in the parsers, since RunProgram answers them and
// returns before ParseCommandLine is called.
const char* const UsageText =
    "Usage: vantrel [OPTION]...\n"
    "A private, direct chat line between two machines over TCP: typed lines, file\n"
    "transfer, and hailing a partner by e-mail or by a direct TCP hail.\n"
    "\n"
    "  -L              listen for a partner at start\n"
    "  -M              switch the hail monitor on at start (checks the POP3 mailbox\n"
    "                  of the account settings for hails)\n"
    "  -MC             open the Manual connect dialog at start\n"
    "  -LXX, -MXX, -MCXX\n"
    "                  the same, but end at once when a Vantrel window is open\n"
    "  -XX             end at once when a Vantrel window is open\n"
    "  -LNN, -LRN      listen at start, announcing the local network address\n"
    "                  (-LNN) or the dial-up address (-LRN)\n"
    "  -HNADDRESS@RECEIVE@TRANSMIT@FILE\n"
    "                  connect to a partner who hailed, with the partner's ports\n"
    "  -NINAME.INI     use the profile NAME.INI instead of VANTREL.INI\n"
    "  -h, --help      show this help and end\n"
    "      --version   show the version and end\n"
    "\n"
    "Options are written exactly as shown (upper case). -HN, -LNN, -LRN and -XX\n"
    "count only as the only option; otherwise up to three different options are\n"
    "taken, and four or more are ignored.\n"
    "\n"
    "The profile VANTREL.INI, the hailing list ql.dat, the phrases phr.dat and\n"
    "the hail log quillet.log are kept in the current folder; started from the\n"
    "application menu, that is ~/.local/share/vantrel/.\n"
    "See man vantrel, and Help > Vantrel Help in the program.\n";

std::optional<std::string> ProfileNameOf(const std::string& arg) {
    // Eight characters are "-NI", one for the name and ".INI", so "-NI.INI" with its seven is
    // refused. The length test must come before compare, as size() - 4 would wrap round for a bare
    // "-NI".
    if (!BeginsWith(arg, "-NI") || arg.size() < 8 || arg.compare(arg.size() - 4, 4, ".INI") != 0)
        return std::nullopt;
    std::string name = arg.substr(3);
    if (name.size() > MaxProfileName) return std::nullopt;
    return name;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine result;
    if (args.size() == 1)
        ParseSingleArgument(args[0], result);
    else if (args.size() == 2 || args.size() == 3)
        ParseSeveralArguments(args, result);
    return result;
}

void ApplyCommandLine(const CommandLine& commandLine) {
    SetStartupOptions(commandLine.options);
    // Without a valid "-NI" the profile name already set stays in force.
    if (commandLine.profileName) ProfileFileName.Set(*commandLine.profileName);
    // The test is on the option, not on hail, so that a damaged "-HN" also reaches
    // StoreHailFields.
    if (commandLine.options.ConnectToHailer) StoreHailFields(commandLine.hail);
}

}  // namespace chat
