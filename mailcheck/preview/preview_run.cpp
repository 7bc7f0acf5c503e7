// SPDX-License-Identifier: MIT
#include "mailcheck/preview/preview_run.h"

#include <algorithm>

#include "mailcheck/check/check_run.h"
#include "mailcheck/check/mailbox.h"
#include "platform/files/private_file.h"

namespace mailcheck {
namespace {

// Logged in and ready: the positive STAT reply, or empty after a failure.
bool LoggedIn(mail::Pop3Session& pop, const CheckerSettings& settings, std::string* statReply = nullptr) {
    const MailboxResult opened = OpenMailbox(pop, settings);
    if (statReply) *statReply = opened.ok ? opened.statReply : std::string{};
    return opened.ok;
}

// The unique ids of a "UIDL" listing, by message number (index number - 1).
std::vector<std::string> ReadUidList(mail::Pop3Session& pop) {
    std::vector<mail::MessageUid> listed;
    if (!pop.UidlList(listed, MaxTopReply)) return {};
    std::vector<std::string> uids;
    for (mail::MessageUid& entry : listed) {
        if (entry.number < 1 || entry.number > MessageTableSize) continue;
        const auto n = static_cast<std::size_t>(entry.number);
        if (uids.size() < n) uids.resize(n);
        uids[n - 1] = std::move(entry.uid);
    }
    return uids;
}

}  // namespace

void RunQuery(mail::Pop3Session& pop, std::stop_token stop, const CheckerSettings& settings,
              const PreviewEffects& fx) {
    std::string stat;
    if (LoggedIn(pop, settings, &stat)) {
        const auto [count, bytes] = StatTotals(stat);
        fx.showTotals(count, bytes);
        const int n = ListedMessageCount(stat);
        const std::vector<std::string> uids = n > 0 ? ReadUidList(pop) : std::vector<std::string>{};
        // A server that offers PIPELINING gets the commands of several
        // messages in one write; the answers come back in their order.
        const int window = mail::HasCapability(pop.Capabilities(), "PIPELINING") ? QueryPipelineWindow : 1;
        MessageTable table;
        bool failed = false;
        for (int first = 0; first < n && !failed && !stop.stop_requested(); first += window) {
            const int end = std::min(n, first + window);
            mail::Pop3Commands commands;
            for (int i = first; i < end; ++i) {
                commands.List(i + 1);
                commands.Top(i + 1, 0);
            }
            if (!pop.Send(commands)) break;
            for (int i = first; i < end && !stop.stop_requested(); ++i) {
                std::string reply;
                if (!pop.ReadStatusLine(reply)) {
                    failed = true;
                    break;
                }
                if (mail::IsPop3Positive(reply)) ParseListSize(table, i, reply);
                std::string headers;
                const HeaderFetch fetched = ReadHeaders(pop, headers);
                if (fetched == HeaderFetch::NoReply || fetched == HeaderFetch::TooLong) {
                    failed = true;
                    break;
                }
                ParseHeaderFields(table, i, headers);
                if (static_cast<std::size_t>(i) < uids.size())
                    table[i].uid = uids[static_cast<std::size_t>(i)];
                fx.listed(i, table[i]);
            }
        }
    }
    EndSession(pop);
    if (!stop.stop_requested()) fx.beep();
}

std::string FetchMessageText(mail::Pop3Session& pop, long long number, int maxLines) {
    mail::Pop3Commands top;
    top.Top(number, maxLines);
    if (!pop.Send(top)) return {};
    std::string line;
    if (!pop.ReadStatusLine(line)) return {};
    std::string reply = line + "\r\n";
    if (!mail::IsPop3Positive(line)) return MessageTextFromTop(reply);
    // What the view keeps, as the reply was gathered: the status line, the
    // whole lines that fit and the "." line, within MaxMessageText.
    const std::size_t room = MaxMessageText > reply.size() + 3 ? MaxMessageText - reply.size() - 3 : 0;
    mail::MultilineReply body;
    const mail::MailStatus read =
        mail::ReadMultilineReply(pop.Link(), {MaxReplyLine, room, MaxTopReply}, body);
    reply += body.text;
    if (read) reply += ".\r\n";
    return MessageTextFromTop(reply);
}

void RunView(mail::Pop3Session& pop, std::stop_token stop, const CheckerSettings& settings,
             const std::vector<long long>& numbers, const PreviewEffects& fx) {
    if (LoggedIn(pop, settings)) {
        for (std::size_t i = 0; i < numbers.size() && !stop.stop_requested(); ++i) {
            if (i > 0 && !PauseFor(*fx.clock, stop, ViewPaceMs)) break;
            fx.openView(FetchMessageText(pop, numbers[i], settings.MaxLinesToDownload));
        }
    }
    EndSession(pop);
    if (!stop.stop_requested()) fx.beep();
}

bool WriteMessageFile(const std::string& baseName, int k, const std::string& text) {
    const std::string target = DownloadFileName(baseName, k);
    return files::ReplacePrivateFile(target, text, target + ".XXXXXX");
}

void RunDownload(mail::Pop3Session& pop, std::stop_token stop, const CheckerSettings& settings,
                 const std::string& baseName, const std::vector<long long>& numbers,
                 const PreviewEffects& fx) {
    if (LoggedIn(pop, settings)) {
        for (std::size_t k = 0; k < numbers.size() && !stop.stop_requested(); ++k) {
            fx.setTitle("Courlet Preview   Downloading message " + std::to_string(numbers[k]));
            const std::string text = FetchMessageText(pop, numbers[k], settings.MaxLinesToDownload);
            if (stop.stop_requested()) break;  // a cut-short fetch is never written
            WriteMessageFile(baseName, static_cast<int>(k), text);
        }
    }
    EndSession(pop);
    if (stop.stop_requested()) return;
    fx.beep();
    fx.setTitle("Courlet Preview   Downloading completed!");
    PauseFor(*fx.clock, stop, ViewPaceMs);
    fx.setTitle("Courlet Preview");
}

DeleteOutcome RunDelete(mail::Pop3Session& pop, std::stop_token stop, const CheckerSettings& settings,
                        const std::vector<ListedMessage>& messages, Clock& clock) {
    DeleteOutcome outcome;
    if (!LoggedIn(pop, settings)) {
        EndSession(pop);
        return outcome;
    }
    for (const ListedMessage& m : messages) {
        if (stop.stop_requested()) break;
        if (!m.uid.empty()) {
            std::string uid;
            const mail::MailStatus asked = pop.Uidl(m.number, uid);
            const bool answered = asked || asked.error == mail::MailError::Refused ||
                                  asked.error == mail::MailError::MalformedReply;
            if (!answered) break;
            if (!asked || uid != m.uid) {
                ++outcome.skipped;
                continue;
            }
        }
        mail::MailStatus st = pop.Dele(m.number);
        if (!st && st.error == mail::MailError::Refused) {
            if (!PauseFor(clock, stop, DeleteRetryPauseMs)) break;
            st = pop.Dele(m.number);
        }
        if (st)
            ++outcome.deleted;
        else if (st.error != mail::MailError::Refused)
            break;
    }
    // The server removes the marked messages at QUIT; a stopped run leaves them.
    if (stop.stop_requested()) {
        pop.Close();
        outcome.deleted = 0;
    } else if (pop.Link().IsOpen()) {
        pop.Quit();
    }
    return outcome;
}

}  // namespace mailcheck
