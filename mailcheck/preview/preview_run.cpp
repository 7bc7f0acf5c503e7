// SPDX-License-Identifier: MIT
#include "mailcheck/preview/preview_run.h"

#include <algorithm>
#include <functional>
#include <optional>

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
    if (const mail::MailStatus read = pop.UidlList(listed, MaxTopReply); !read) {
        // Unless the server said no, the listing's place in the dialogue is lost.
        if (read.error != mail::MailError::Refused) pop.Close();
        return {};
    }
    std::vector<std::string> uids;
    for (mail::MessageUid& entry : listed) {
        if (entry.number < 1 || entry.number > MessageTableSize) continue;
        const auto n = static_cast<std::size_t>(entry.number);
        if (uids.size() < n) uids.resize(n);
        uids[n - 1] = std::move(entry.uid);
    }
    return uids;
}

// Lists messages first to end - 1 from one write of their commands: the
// index of the first message not listed, and why the batch ended there
// (Ok: all listed; TooLong: the one before was too large and cost the
// connection; NoReply: the server stopped answering).
struct BatchEnd {
    int next;
    HeaderFetch why;
};

BatchEnd ListBatch(mail::Pop3Session& pop, int first, int end, const std::vector<std::string>& uids,
                   std::stop_token stop, const PreviewEffects& fx) {
    mail::Pop3Commands commands;
    for (int i = first; i < end; ++i) {
        commands.List(i + 1);
        commands.Top(i + 1, 0);
    }
    if (!pop.Send(commands)) return {first, HeaderFetch::NoReply};
    for (int i = first; i < end; ++i) {
        if (stop.stop_requested()) return {i, HeaderFetch::NoReply};
        MessageEntry entry;
        const HeaderFetch fetched = ReadListedMessage(pop, entry);
        if (fetched == HeaderFetch::NoReply) return {i, fetched};
        if (static_cast<std::size_t>(i) < uids.size()) entry.uid = uids[static_cast<std::size_t>(i)];
        fx.listed(i, entry);
        if (fetched == HeaderFetch::TooLong) return {i + 1, fetched};
    }
    return {end, HeaderFetch::Ok};
}

}  // namespace

HeaderFetch ReadListedMessage(mail::Pop3Session& pop, MessageEntry& entry) {
    std::string reply;
    if (const mail::MailStatus read = pop.ReadStatusLine(reply); !read) {
        if (read.error != mail::MailError::LineTooLong) return HeaderFetch::NoReply;
        MarkTooLarge(entry);
        return HeaderFetch::TooLong;
    }
    if (mail::IsPop3Positive(reply)) ParseListSize(entry, reply);
    mail::MultilineReply headers;
    const HeaderFetch fetched = ReadHeaders(pop, headers);
    switch (fetched) {
        case HeaderFetch::Ok:
            ParseHeaderFields(entry, headers.text);
            entry.print = PrintOf(entry.size, headers.text, headers.received);
            break;
        case HeaderFetch::Refused:
            ParseHeaderFields(entry, "");
            break;
        case HeaderFetch::TooLong:
            MarkTooLarge(entry);
            break;
        case HeaderFetch::NoReply:
            break;
    }
    return fetched;
}

void RunQuery(mail::Pop3Session& pop, std::stop_token stop, const CheckerSettings& settings,
              const PreviewEffects& fx) {
    std::string stat;
    if (LoggedIn(pop, settings, &stat)) {
        const auto [count, bytes] = StatTotals(stat);
        fx.showTotals(count, bytes);
        const int n = ListedMessageCount(stat);
        std::vector<std::string> uids = n > 0 ? ReadUidList(pop) : std::vector<std::string>{};
        // An id listing over the limits cost the connection: the list goes
        // on over a new one, without ids.
        bool connected = pop.Link().IsOpen() || (n > 0 && LoggedIn(pop, settings));
        // A server that offers PIPELINING gets the commands of several
        // messages in one write; the answers come back in their order.
        const int window = mail::HasCapability(pop.Capabilities(), "PIPELINING") ? QueryPipelineWindow : 1;
        int next = 0;
        while (connected && next < n && !stop.stop_requested()) {
            const BatchEnd batch = ListBatch(pop, next, std::min(n, next + window), uids, stop, fx);
            next = batch.next;
            if (batch.why == HeaderFetch::NoReply) break;
            if (batch.why == HeaderFetch::TooLong && next < n && !stop.stop_requested()) {
                // That message cost the connection; a new one lists the rest,
                // with the ids as that session numbers them.
                connected = LoggedIn(pop, settings);
                if (connected) uids = ReadUidList(pop);
                connected = connected && pop.Link().IsOpen();
            }
        }
    }
    EndSession(pop);
    if (!stop.stop_requested()) fx.beep();
}

FetchResult FetchMessageText(mail::Pop3Session& pop, long long number, int maxLines, std::string& text) {
    text.clear();
    mail::Pop3Commands top;
    top.Top(number, maxLines);
    if (!pop.Send(top)) return FetchResult::NoAnswer;
    std::string line;
    if (const mail::MailStatus read = pop.ReadStatusLine(line); !read)
        return read.error == mail::MailError::LineTooLong ? FetchResult::TooLarge : FetchResult::NoAnswer;
    if (!mail::IsPop3Positive(line)) return FetchResult::Gone;
    std::string reply = line + "\r\n";
    // What the view keeps, as the reply was gathered: the status line, the
    // whole lines that fit and the "." line, within MaxMessageText.
    const std::size_t room = MaxMessageText > reply.size() + 3 ? MaxMessageText - reply.size() - 3 : 0;
    mail::MultilineReply body;
    if (const mail::MailStatus read = pop.ReadBody(body, {MaxReplyLine, room, MaxTopReply}); !read)
        return read.error == mail::MailError::ReplyTooLong ? FetchResult::TooLarge : FetchResult::NoAnswer;
    if (body.longLine) return FetchResult::TooLarge;
    reply += body.text;
    reply += ".\r\n";
    text = MessageTextFromTop(reply);
    return FetchResult::Ok;
}

namespace {

// Fetches the messages in turn and hands each text to `take` (false: it
// could not be kept, the file not written). `before` runs before each fetch
// (false: stopped). A message that broke a limit is missed alone: when it
// cost the connection, a new one serves the rest. Once the server stops
// answering, every message from there on is missed.
FetchOutcome FetchEach(mail::Pop3Session& pop, std::stop_token stop, const CheckerSettings& settings,
                       const std::vector<long long>& numbers, const std::function<bool(std::size_t)>& before,
                       const std::function<bool(const std::string&)>& take) {
    FetchOutcome outcome;
    if (!LoggedIn(pop, settings)) return outcome;
    bool connected = true;
    for (std::size_t k = 0; k < numbers.size() && !stop.stop_requested(); ++k) {
        if (!connected) {
            outcome.missed.push_back({numbers[k], FetchResult::NoAnswer});
            continue;
        }
        if (!before(k)) break;
        std::string text;
        const FetchResult fetched = FetchMessageText(pop, numbers[k], settings.MaxLinesToDownload, text);
        if (stop.stop_requested()) break;  // a cut-short fetch is never kept
        if (fetched == FetchResult::Ok) {
            if (take(text))
                ++outcome.done;
            else
                outcome.missed.push_back({numbers[k], FetchResult::NotWritten});
            continue;
        }
        outcome.missed.push_back({numbers[k], fetched});
        if (fetched == FetchResult::NoAnswer) {
            pop.Close();  // its place in the dialogue is lost
            connected = false;
        } else if (!pop.Link().IsOpen() && k + 1 < numbers.size()) {
            connected = LoggedIn(pop, settings);
        }
    }
    return outcome;
}

}  // namespace

FetchOutcome RunView(mail::Pop3Session& pop, std::stop_token stop, const CheckerSettings& settings,
                     const std::vector<long long>& numbers, const PreviewEffects& fx) {
    const FetchOutcome outcome = FetchEach(
        pop, stop, settings, numbers,
        [&](std::size_t k) { return k == 0 || PauseFor(*fx.clock, stop, ViewPaceMs); },
        [&](const std::string& text) {
            fx.openView(text);
            return true;
        });
    EndSession(pop);
    if (!stop.stop_requested()) fx.beep();
    return outcome;
}

bool WriteMessageFile(const std::string& baseName, int k, const std::string& text) {
    const std::string target = DownloadFileName(baseName, k);
    return files::ReplacePrivateFile(target, text, target + ".XXXXXX");
}

FetchOutcome RunDownload(mail::Pop3Session& pop, std::stop_token stop, const CheckerSettings& settings,
                         const std::string& baseName, const std::vector<long long>& numbers,
                         const PreviewEffects& fx) {
    int written = 0;
    const FetchOutcome outcome = FetchEach(
        pop, stop, settings, numbers,
        [&](std::size_t k) {
            fx.setTitle("Courlet Preview   Downloading message " + std::to_string(numbers[k]));
            return true;
        },
        [&](const std::string& text) {
            if (!WriteMessageFile(baseName, written, text)) return false;
            ++written;
            return true;
        });
    EndSession(pop);
    if (stop.stop_requested()) return outcome;
    fx.beep();
    fx.setTitle("Courlet Preview   Downloading completed!");
    PauseFor(*fx.clock, stop, ViewPaceMs);
    fx.setTitle("Courlet Preview");
    return outcome;
}

namespace {

// Whether number still names the listed message: by its unique id where the
// list has one, else by its print. Nothing when the server stopped answering.
std::optional<bool> StillNamesIt(mail::Pop3Session& pop, const ListedMessage& m) {
    if (!m.uid.empty()) {
        std::string uid;
        const mail::MailStatus asked = pop.Uidl(m.number, uid);
        const bool answered = asked || asked.error == mail::MailError::Refused ||
                              asked.error == mail::MailError::MalformedReply;
        if (!answered) return std::nullopt;
        return asked && uid == m.uid;
    }
    if (!m.print.known) return false;  // nothing to know it again by
    mail::Pop3Commands ask;
    ask.List(m.number);
    ask.Top(m.number, 0);
    if (!pop.Send(ask)) return std::nullopt;
    MessageEntry now;
    switch (ReadListedMessage(pop, now)) {
        case HeaderFetch::Ok:
            return now.print == m.print;
        case HeaderFetch::Refused:
        case HeaderFetch::TooLong:  // not the one listed (the connection is gone: the next ask ends the run)
            return false;
        case HeaderFetch::NoReply:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

DeleteOutcome RunDelete(mail::Pop3Session& pop, std::stop_token stop, const CheckerSettings& settings,
                        const std::vector<ListedMessage>& messages, Clock& clock) {
    DeleteOutcome outcome;
    if (!LoggedIn(pop, settings)) {
        EndSession(pop);
        return outcome;
    }
    for (const ListedMessage& m : messages) {
        if (stop.stop_requested()) break;
        const std::optional<bool> same = StillNamesIt(pop, m);
        if (!same) break;
        if (!*same) {
            outcome.spared.push_back(m.number);
            continue;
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
    // The server removes the marked messages at QUIT; a stopped run, or one
    // that lost the connection, leaves them.
    if (stop.stop_requested() || !pop.Link().IsOpen()) {
        pop.Close();
        outcome.deleted = 0;
    } else {
        pop.Quit();
    }
    return outcome;
}

}  // namespace mailcheck
