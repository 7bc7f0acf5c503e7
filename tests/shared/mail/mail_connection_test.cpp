// SPDX-License-Identifier: MIT
#include "shared/mail/mail_connection.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "tests/support/mail_printers.h"
#include "tests/support/scripted_mail_peer.h"

namespace mail {
namespace {

using testsupport::PeerStep;
using testsupport::ScriptedMailPeer;

// The tests drive MailConnection over loopback against a scripted peer and check line reading,
// limits, time-outs, cancelling, the start of TLS and the error codes. A script is a list of
// steps, each pairing the bytes the peer expects with the bytes it answers; an empty expectation
// makes it speak first, as a mail server does with its greeting. A test sets limits on the
// connection before Connect, then reads and sends lines, and judges failures by the error in the
// returned MailStatus.
ServerAddress Local(const ScriptedMailPeer& peer) { return {"127.0.0.1", peer.Port()}; }

TEST(MailConnection, AReplySplitIntoSingleBytesIsOneLine) {
    // The reply arrives in single bytes, so ReadLine has to gather pieces until the line end, even
    // when CR and LF come apart.
    ScriptedMailPeer peer({{"", "+OK ready to serve\r\n"}, {"NOOP\r\n", "+OK\n"}},
                          ScriptedMailPeer::Split::EveryByte);
    MailConnection connection;
    ASSERT_TRUE(connection.Connect(Local(peer)));
    std::string line;
    ASSERT_TRUE(connection.ReadLine(line));
    EXPECT_EQ(line, "+OK ready to serve");
    ASSERT_TRUE(connection.SendLine("NOOP"));
    ASSERT_TRUE(connection.ReadLine(line));
    EXPECT_EQ(line, "+OK");  // a bare LF ends a line too
    connection.Close();
    // SendLine was given "NOOP" without a line end, so the connection itself adds the CRLF.
    EXPECT_EQ(peer.Received(), "NOOP\r\n");
}

TEST(MailConnection, SeveralLinesInOneSegmentAreAllKept) {
    // All four lines may arrive in one read. ReadLine must hand out the first and keep the bytes
    // behind it for the next calls, or the later lines would be lost.
    ScriptedMailPeer peer({PeerStep{"", "250-one\r\n250-two\r\n250 three\r\n+OK four\r\n"}});
    MailConnection connection;
    ASSERT_TRUE(connection.Connect(Local(peer)));
    std::string line;
    for (const char* expected : {"250-one", "250-two", "250 three", "+OK four"}) {
        ASSERT_TRUE(connection.ReadLine(line));
        EXPECT_EQ(line, expected);
    }
}

TEST(MailConnection, AnOverlongLineEndsTheConnection) {
    // One character over the limit of 64, which together with the next test pins the exact
    // boundary.
    ScriptedMailPeer peer({PeerStep{"", std::string(65, 'x') + "\r\n"}});
    MailConnection connection;
    connection.SetMaxLine(64);
    ASSERT_TRUE(connection.Connect(Local(peer)));
    std::string line;
    const MailStatus status = connection.ReadLine(line);
    EXPECT_EQ(status.error, MailError::LineTooLong);
    EXPECT_FALSE(connection.IsOpen());
}

TEST(MailConnection, ALineOfExactlyTheLimitIsTaken) {
    // The limit counts the text without its line end. Arriving byte by byte, the first line stands
    // at 65 bytes once its CR is in and the LF is not, and it must not be refused at that point.
    ScriptedMailPeer peer({{"", std::string(64, 'x') + "\r\n" + std::string(64, 'y') + "\n"}},
                          ScriptedMailPeer::Split::EveryByte);
    MailConnection connection;
    connection.SetMaxLine(64);
    ASSERT_TRUE(connection.Connect(Local(peer)));
    std::string line;
    ASSERT_TRUE(connection.ReadLine(line));
    EXPECT_EQ(line, std::string(64, 'x'));
    ASSERT_TRUE(connection.ReadLine(line));
    EXPECT_EQ(line, std::string(64, 'y'));
}

TEST(MailConnection, AnEndlessLineWithoutLineEndIsRefusedWithoutWaitingForIt) {
    // Far more than the limit arrives, never a line end: the read ends at
    // the limit instead of collecting everything.
    ScriptedMailPeer peer({PeerStep{"", std::string(200000, 'x')}});
    MailConnection connection;
    connection.SetMaxLine(1000);
    ASSERT_TRUE(connection.Connect(Local(peer)));
    std::string line;
    EXPECT_EQ(connection.ReadLine(line).error, MailError::LineTooLong);
}

TEST(MailConnection, AServerOnThisMachineIsKnownByTheAddressConnectedTo) {
    ScriptedMailPeer peer({});
    MailConnection connection;
    // The answer describes the current connection, so it is false before Connect and again after
    // Close.
    EXPECT_FALSE(connection.IsLoopback());
    ASSERT_TRUE(connection.Connect({"localhost", peer.Port()}));
    EXPECT_TRUE(connection.IsLoopback());
    connection.Close();
    EXPECT_FALSE(connection.IsLoopback());
}

TEST(MailConnection, ASilentServerTimesOut) {
    // The script has a single step, so the second read finds nothing more to take and has to run
    // into the time-out.
    ScriptedMailPeer peer({PeerStep{"", "+OK hello\r\n"}});
    MailConnection connection;
    connection.SetTimeout(100);
    ASSERT_TRUE(connection.Connect(Local(peer)));
    std::string line;
    ASSERT_TRUE(connection.ReadLine(line));
    const MailStatus status = connection.ReadLine(line);
    EXPECT_EQ(status.error, MailError::TimedOut);
    EXPECT_NE(status.text.find("did not answer in time"), std::string::npos);
}

TEST(MailConnection, CancelFromAnotherThreadEndsABlockedRead) {
    ScriptedMailPeer peer({});
    MailConnection connection;  // the default time-out is a minute
    ASSERT_TRUE(connection.Connect(Local(peer)));
    std::thread stopper([&] {
        // The pause gives the main thread time to block in ReadLine before the cancel comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        connection.Cancel();
    });
    std::string line;
    const MailStatus status = connection.ReadLine(line);
    // No ASSERT may stand between starting the thread and this join: it would return early and
    // destroy a joinable std::thread, which ends the program.
    stopper.join();
    EXPECT_EQ(status.error, MailError::Cancelled);
    EXPECT_EQ(connection.SendLine("QUIT").error, MailError::Cancelled);  // and it stays so
}

TEST(MailConnection, ACancelBeforeConnectingIsNotLost) {
    ScriptedMailPeer peer({});
    MailConnection connection;
    connection.Cancel();
    EXPECT_EQ(connection.Connect(Local(peer)).error, MailError::Cancelled);
}

TEST(MailConnection, CancelEndsAWaitingTlsHandshake) {
    ScriptedMailPeer peer({});  // accepts, then says nothing
    MailConnection connection;
    ASSERT_TRUE(connection.Connect(Local(peer)));
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        connection.Cancel();
    });
    // The client speaks first in a handshake and then waits for an answer that this peer never
    // gives, so only the cancel ends the call before the time-out.
    const MailStatus status = connection.StartTls();
    stopper.join();
    EXPECT_EQ(status.error, MailError::Cancelled);
    EXPECT_FALSE(connection.IsTls());
}

TEST(MailConnection, APeerThatIsNoTlsServerIsATlsError) {
    ScriptedMailPeer peer({PeerStep{"", "+OK this is plain text, not a TLS record\r\n"}});
    MailConnection connection;
    ASSERT_TRUE(connection.Connect({"localhost", peer.Port()}));
    const MailStatus status = connection.StartTls();
    EXPECT_EQ(status.error, MailError::TlsFailed) << status.text;
    // After a failed handshake the connection is closed, so nothing can go on in plain text by
    // mistake.
    EXPECT_FALSE(connection.IsOpen());
}

TEST(MailConnection, CommandsWithLineBreaksAreNotSent) {
    ScriptedMailPeer peer({});
    MailConnection connection;
    ASSERT_TRUE(connection.Connect(Local(peer)));
    // Sent as it is, this would reach the server as two commands, "RCPT TO:<a@b>" and "DATA". The
    // next case shows that a bare LF is refused as well.
    EXPECT_EQ(connection.SendLine("RCPT TO:<a@b>\r\nDATA").error, MailError::BadCommand);
    EXPECT_EQ(connection.SendLine("USER x\ny").error, MailError::BadCommand);
    connection.Close();
    // Nothing at all arrived, not even the part in front of the line break.
    EXPECT_EQ(peer.Received(), "");
}

TEST(MailConnection, ConnectionErrorsHaveTheirOwnCodes) {
    // Holding a bound socket reserves the port, so no other program can start listening there
    // during the test, while connecting to it is still refused.
    net::CancellableSocket unused;
    ASSERT_TRUE(unused.Open());
    ASSERT_TRUE(unused.Bind(net::LoopbackAddress, 0));
    const int closedPort = unused.LocalPort();  // bound, not listening
    MailConnection connection;
    const MailStatus refused = connection.Connect({"127.0.0.1", closedPort});
    EXPECT_EQ(refused.error, MailError::ConnectFailed);
    EXPECT_EQ(refused.systemError, ECONNREFUSED);
    // The top-level name "invalid" is reserved and never resolves, so this fails at the name
    // lookup, before any connection is tried.
    EXPECT_EQ(connection.Connect({"no-such-host.invalid", 110}).error, MailError::HostNotFound);
}

}  // namespace
}  // namespace mail
