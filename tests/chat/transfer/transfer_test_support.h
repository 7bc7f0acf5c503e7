// SPDX-License-Identifier: MIT
#pragma once
// Shared pieces of the file-connection tests: a folder of their own, files
// with random content, a connected pair of sockets on 127.0.0.1 and effects
// that record what the engine shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "chat/transfer/transfer_effects.h"
#include "platform/net/socket.h"

namespace chat::transfer::testing {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "transfer-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    // The names in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path path_;
};

inline std::string RandomBytes(std::size_t size, unsigned seed = 7) {
    std::mt19937_64 engine(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(engine() & 0xFF);
    return bytes;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A listener on 127.0.0.1 at a free port.
inline int Listen(net::CancellableSocket& listener) {
    EXPECT_TRUE(listener.Open());
    EXPECT_TRUE(listener.SetReuseAddress());
    EXPECT_TRUE(listener.Bind(net::LoopbackAddress, 0));
    EXPECT_TRUE(listener.Listen(1));
    return listener.LocalPort();
}

// Both ends of one TCP connection on 127.0.0.1.
struct LoopbackPair {
    net::CancellableSocket listener, sending, receiving;
    LoopbackPair() {
        const int port = Listen(listener);
        EXPECT_TRUE(sending.Open());
        EXPECT_EQ(sending.Connect(net::LoopbackAddress, port), net::IoStatus::Ok);
        EXPECT_EQ(listener.Accept(receiving, nullptr), net::IoStatus::Ok);
        listener.Close();
    }
};

// Receives exactly `count` bytes; fewer when the connection ends first.
inline std::string ReceiveExactly(net::CancellableSocket& socket, std::size_t count) {
    std::string got;
    char buffer[8192];
    while (got.size() < count) {
        std::size_t n = 0;
        const std::size_t want = std::min(sizeof buffer, count - got.size());
        if (socket.Receive(buffer, want, n) != net::IoStatus::Ok) break;
        got.append(buffer, n);
    }
    return got;
}

// Effects that record titles, tones and the other calls. Sleeps are recorded
// and take `scale` of their duration (0: return at once).
class Recorder {
public:
    explicit Recorder(double scale = 0.0) : scale_(scale) {}

    TransferEffects Effects() {
        TransferEffects e;
        e.setTitle = [this](const std::string& title) { Add(titles_, title); };
        e.restoreTitle = [this] { Add(titles_, std::string(RestoredTitle)); };
        e.beep = [this](int hz, int ms) {
            std::lock_guard lock(mutex_);
            tones_.push_back({hz, ms});
        };
        e.sleep = [this](std::chrono::milliseconds ms) {
            {
                std::lock_guard lock(mutex_);
                sleeps_.push_back(ms);
            }
            if (scale_ > 0) std::this_thread::sleep_for(ms * scale_);
        };
        e.enableListenButton = [this](bool on) { Add(events_, on ? "listen on" : "listen off"); };
        e.transferMenusIdle = [this] { Add(events_, "menus idle"); };
        e.setLocalEntry = [this](const std::string& text) { Add(events_, "entry: " + text); };
        e.connectFailureNotice = [this] { Add(events_, "could not connect"); };
        e.warningBox = [this](const std::string& caption, const std::string& text) {
            Add(events_, "box: " + caption + " " + text);
        };
        e.confirmReplace = [this] {
            Add(events_, "confirm replace");
            return replace_.load();
        };
        return e;
    }

    static constexpr std::string_view RestoredTitle = "(restored)";

    void AnswerReplace(bool ok) { replace_ = ok; }
    std::vector<std::string> Titles() const { return Get(titles_); }
    std::vector<std::string> Events() const { return Get(events_); }
    std::vector<std::pair<int, int>> Tones() const {
        std::lock_guard lock(mutex_);
        return tones_;
    }
    bool SawTitle(std::string_view title) const {
        const auto titles = Titles();
        return std::find(titles.begin(), titles.end(), title) != titles.end();
    }
    bool SawEvent(std::string_view event) const {
        const auto events = Events();
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    // The titles that begin with `prefix`, in order.
    std::vector<std::string> TitlesStartingWith(std::string_view prefix) const {
        std::vector<std::string> out;
        for (const auto& t : Titles())
            if (t.starts_with(prefix)) out.push_back(t);
        return out;
    }

private:
    void Add(std::vector<std::string>& list, std::string text) {
        std::lock_guard lock(mutex_);
        list.push_back(std::move(text));
    }
    std::vector<std::string> Get(const std::vector<std::string>& list) const {
        std::lock_guard lock(mutex_);
        return list;
    }

    double scale_;
    mutable std::mutex mutex_;
    std::vector<std::string> titles_, events_;
    std::vector<std::pair<int, int>> tones_;
    std::vector<std::chrono::milliseconds> sleeps_;
    std::atomic<bool> replace_{false};
};

// What a worker reported to its owner, in order: "connected" and "over".
// `onConnected` runs on the worker's thread when it reports the connection.
class Reports {
public:
    WorkerReports Callbacks(std::function<void()> onConnected = {}) {
        WorkerReports r;
        r.connected = [this, onConnected] {
            Add("connected");
            if (onConnected) onConnected();
        };
        r.over = [this](TransferResult) { Add("over"); };
        return r;
    }
    std::vector<std::string> Seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    void Add(std::string what) {
        std::lock_guard lock(mutex_);
        seen_.push_back(std::move(what));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> seen_;
};

// The reports of a worker that connected and of one that never did.
inline const std::vector<std::string> ConnectedThenOver{"connected", "over"};
inline const std::vector<std::string> OnlyOver{"over"};

}  // namespace chat::transfer::testing
