// SPDX-License-Identifier: MIT
#pragma once
// Direct hails over TCP: the hailing side connects to the partner's
// DirectHailPort and sends its name and one zero byte; the hailed side's
// listener reads that text and asks its user whether to connect back.
//
// The texts and choices are plain functions; DirectHailSender and
// DirectHailListener are the owned workers. Each owns its sockets: a stop
// request cancels them, so a blocked connect, accept or read returns at once,
// and the owner joins the thread. What they do to the outside world goes
// through their effects, so tests drive them over real loopback sockets.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "chat/notice/notice.h"
#include "platform/net/socket.h"
#include "shared/worker.h"
#include "shared/worker_list.h"

namespace chat {

// The hailed side keeps at most this many bytes of a hail, the zero included.
inline constexpr std::size_t DirectHailBufferSize = 4096;
// A caller that sends no complete text within this time is dropped without a
// dialog. The hailing side pauses up to 5 s between connecting and sending
// (InternetPauseMs), so the deadline leaves room for that and no more.
inline constexpr int DirectHailReadTimeoutMs = 8000;
// Callers read at the same time; one more waits in the listening socket's
// queue until a read ends, so a few silent strangers cannot keep a partner
// out for longer than one deadline.
inline constexpr int DirectHailCallersAtOnce = 8;
inline constexpr int DirectHailBacklog = 16;
// Hails that wait while the user answers one: the latest from each address,
// at most this many addresses (the oldest goes first).
inline constexpr std::size_t DirectHailsWaiting = 4;
// The caller's words are shown cut to this many characters: as many of the
// widest letters ("W") and the cut mark as the dialog's line holds.
inline constexpr std::size_t DirectHailShownLimit = 24;
inline constexpr std::string_view DirectHailCutMark = "...";
inline constexpr int DefaultDirectHailPort = 8893;
// How long the hailing side waits after connecting before it reports.
inline constexpr int LocalNetworkPauseMs = 1000;  // names beginning with "*"
inline constexpr int InternetPauseMs = 5000;      // names beginning with "#"

inline constexpr const char* CannotResolveTitle = "Attention!";
inline constexpr const char* CannotResolveText = "Could not resolve host address.";
// "~Connect" while connected, when this side's ports cannot go to a copy.
inline constexpr const char* CopyRefusedTitle = "Attention!";
inline constexpr const char* CopyRefusedText =
    "The ports of the Port settings must be from 1 to 9999 to answer a hail in a second copy; no copy was "
    "started.";

int DirectHailPauseMs(std::string_view recordName);
// The bytes a hail sends: the name and one zero byte.
std::string DirectHailMessage(std::string_view replyToName);
// The caller's own words as the dialog shows them, apart from its address: up
// to the first zero byte; control characters (line breaks included) count as
// blanks, every run of blanks becomes one and none stays at either end; cut
// to DirectHailShownLimit characters (never inside a UTF-8 sequence) and then
// marked with DirectHailCutMark. So no run of blanks or lines can push a
// forged name and address into view or the real one out of it.
std::string DirectHailShownText(std::string_view received);
// The hail argument of a second copy that answers a hail while connected:
// this side's ports crossed, transmit port before receive port; nullopt when
// the copy would refuse it (a port outside 1..9999).
std::optional<std::string> CrossedHailArgument(std::string_view peerAddress, int transmitPort,
                                               int receivePort, int filePort);

// Reads one hail from an accepted connection: chunks until one ends with a
// zero byte, keeping at most DirectHailBufferSize bytes (a longer text is cut
// there and read no further). nullopt, and no dialog, when the connection
// ends, fails or has not completed its text timeoutMs after the start.
std::optional<std::string> ReadDirectHail(net::CancellableSocket& connection, int timeoutMs);

// One hail that was read: the caller's text and its dotted address.
struct DirectHail {
    std::string received;
    std::string peerAddress;
    bool operator==(const DirectHail&) const = default;
};
std::ostream& operator<<(std::ostream& out, const DirectHail& hail);

// The hails waiting for the user, any thread putting and taking: the latest
// hail of each address (a new one replaces the one waiting from the same
// address), at most `capacity` of them, the oldest dropped first.
class DirectHailQueue {
public:
    explicit DirectHailQueue(std::size_t capacity = DirectHailsWaiting) : capacity_(capacity) {}
    void Put(DirectHail hail);
    // The oldest waiting hail; waits for one until a stop is requested
    // (nullopt then).
    std::optional<DirectHail> Take(std::stop_token stop);
    std::size_t Waiting() const;

private:
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<DirectHail> hails_;
};

// ---------------------------------------------------------------- the hailing side

struct DirectHailTarget {
    std::string recordName;  // begins with "*" or "#"
    std::string host;        // the record's address: a host name or a dotted address
    int port = DefaultDirectHailPort;
    std::string replyToName;
};

struct DirectHailSendEffects {
    std::function<std::optional<net::Ipv4Address>(const std::string& host)> resolve;
    std::function<void()> cannotResolve;  // the box; returns when it is dismissed
    std::function<void(const std::string& host)> setNoticeHost;
    std::function<void(NoticeCode code)> startNotice;  // returns at once
};

// One hail from the socket's opening to its close. A stop request ends it
// at once and nothing is reported.
void SendDirectHail(const DirectHailTarget& target, const DirectHailSendEffects& effects,
                    net::CancellableSocket& socket, std::stop_token stop);

class DirectHailSender {
public:
    DirectHailSender(DirectHailTarget target, DirectHailSendEffects effects);
    DirectHailSender(const DirectHailSender&) = delete;
    DirectHailSender& operator=(const DirectHailSender&) = delete;
    // The destructor requests the stop and joins.

    void RequestStop() { worker_.RequestStop(); }
    bool Finished() const { return worker_.Finished(); }
    void StopAndJoin(const Worker::Wait& wait) { worker_.StopAndJoin(wait); }

private:
    net::CancellableSocket socket_;  // declared first: it outlives the thread
    Worker worker_;
};

// ---------------------------------------------------------------- the hailed side

struct DirectHailListenerEffects {
    // The address to listen on, dotted; empty or unparsable: every address.
    std::function<std::string()> localAddress;
    // The listener has (true) or no longer has (false) a listening socket.
    std::function<void(bool active)> setActive;
    // No socket could be created at all.
    std::function<void()> noSocket;
    // DirectHailEnabled is still set: the listener goes on after a caller.
    std::function<bool()> enabled;
    // A hail is to be shown: runs on the listener's prompting thread, one
    // hail at a time, and may ask the user for as long as it takes; callers
    // are read and their hails kept waiting meanwhile.
    std::function<void(const std::string& received, const std::string& peerAddress)> hailed;
};

// The hailed side: one thread accepts callers on the listening socket, which
// stays open; up to DirectHailCallersAtOnce callers are read at the same time,
// each on a worker of its own with its deadline; complete hails wait in a
// DirectHailQueue, and a prompting thread hands them to `hailed` one by one.
class DirectHailListener {
public:
    DirectHailListener(int port, DirectHailListenerEffects effects,
                       int readTimeoutMs = DirectHailReadTimeoutMs);
    DirectHailListener(const DirectHailListener&) = delete;
    DirectHailListener& operator=(const DirectHailListener&) = delete;
    // The destructor requests the stop and joins.

    void RequestStop() {
        prompter_.RequestStop();
        worker_.RequestStop();
    }
    bool StopRequested() const { return worker_.StopRequested(); }
    bool Finished() const { return worker_.Finished() && prompter_.Finished(); }
    void StopAndJoin(const Worker::Wait& wait) {
        worker_.StopAndJoin(wait);
        prompter_.StopAndJoin(wait);
    }
    // Hails read and not yet handed on.
    std::size_t Waiting() const { return waiting_.Waiting(); }

private:
    // One caller being read: its connection and the worker that reads it.
    struct Caller {
        net::CancellableSocket connection;  // declared first: it outlives the worker
        std::unique_ptr<Worker> worker;
        void RequestStop() {
            if (worker) worker->RequestStop();
        }
        bool Finished() const { return !worker || worker->Finished(); }
        void StopAndJoin(const Worker::Wait& wait) {
            if (worker) worker->StopAndJoin(wait);
        }
    };

    void Run(int port, std::stop_token stop);
    void Prompt(std::stop_token stop);
    // Reads the caller just accepted on a worker of its own.
    void StartReading(std::unique_ptr<Caller> caller, const std::string& peerAddress);
    // Waits until fewer than DirectHailCallersAtOnce callers are being read;
    // false when a stop came first.
    bool WaitForRoom(std::stop_token stop);
    void CallerDone();

    const DirectHailListenerEffects effects_;
    const int readTimeoutMs_;
    DirectHailQueue waiting_;
    std::mutex roomMutex_;
    std::condition_variable_any room_;
    int reading_ = 0;                   // guarded by roomMutex_
    net::CancellableSocket listening_;  // declared before the workers: it outlives them
    WorkerList<Caller> callers_;        // stopped and joined by the accepting thread
    Worker prompter_;
    Worker worker_;
};

}  // namespace chat
