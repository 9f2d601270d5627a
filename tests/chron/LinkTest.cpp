/*
 * Exercises the transport layer under the timing drivers. It covers the tick-based Deadline on a
 * manual clock, TVelComPort's settings text, replay files, peeking and byte listeners, and
 * UdpFramer's splitting of datagrams into SOH…EOT messages. It also covers the TVelUDPCom and
 * TVelLocalCom channels with their delivery queue and input limits. Tests that use sockets call
 * ensureApp first and pump the Qt event loop under a time limit, since messages arrive through
 * events.
 */
#include "ChronTestSupport.h"
#include "chron/AsyncCom.h"
#include "chron/ComPort.h"
#include "chron/TickClock.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <fstream>

using namespace wavelo::chron;
using namespace wavelo::chron::test;

// Ten ticks equal 550 ms, so a deadline passes only once more than 550 ms have gone. At 550 it is
// still pending and at 551 it has passed, whatever the start value, even when start plus elapsed
// wraps past 2^32.
TEST(TickClock, TenTicksLast550Milliseconds) {
    struct Case {
        std::uint32_t startMs;
        std::uint32_t afterMs;
        bool passed;
    } cases[] = {
        {0, 549, false},           {0, 550, false},          {0, 551, true},
        {54, 549, false},          {54, 551, true},          // any phase of the tick counter
        {0xFFFFFF00u, 549, false}, {0xFFFFFF00u, 551, true}, // across the wrap of the uptime
    };
    for (const auto& c : cases) {
        ManualTickClock clock(c.startMs);
        Deadline d(clock, 10);
        clock.advance(c.afterMs);
        EXPECT_EQ(d.passed(), c.passed) << c.startMs << " + " << c.afterMs;
    }
    ManualTickClock clock(0);
    // 0xFFFFFFFF ticks at 55 ms each do not fit in 32 bits of milliseconds. Such a deadline must
    // still read as pending near the top of that range, at 4294967000 ms.
    Deadline capped(clock, 0xFFFFFFFFu);
    clock.setMs(4294967000u);
    EXPECT_FALSE(capped.passed());
}

TEST(ComPort, SettingsText) {
    TVelComPort port;
    EXPECT_EQ(port.SettingsText(), "9600,7,Even,1");
    ASSERT_TRUE(port.ApplySettingsText("2400,8,None,1").ok());
    EXPECT_EQ(port.line(), (LineSettings{2400, 8, Parity::None, StopBits::One}));
    // Applying the same text a second time succeeds too.
    ASSERT_TRUE(port.ApplySettingsText("2400,8,None,1").ok());
    EXPECT_EQ(port.SettingsText(), "2400,8,None,1");
    // Non-standard rates and the word Custom are kept and written back exactly as given.
    for (const char* t :
         {"14400,7,Mark,1.5", "56000,5,Space,2", "128000,6,Odd,1", "256000,8,None,2", "Custom,7,Even,1"}) {
        ASSERT_TRUE(port.ApplySettingsText(t).ok()) << t;
        EXPECT_EQ(port.SettingsText(), t);
    }
    // Rejected: a missing field, a rate not in the list, nine data bits, a lowercase parity, three
    // stop bits and an empty text.
    for (const char* bad : {"9600,7,Even", "9601,7,Even,1", "9600,9,Even,1", "9600,7,even,1", "9600,7,Even,3", ""}) {
        auto s = port.ApplySettingsText(bad);
        EXPECT_FALSE(s.ok()) << bad;
        // A failed apply changes nothing, so the text stays at the last one that worked.
        EXPECT_EQ(port.SettingsText(), "Custom,7,Even,1") << bad;
    }
}

TEST(ComPort, ReplayFile) {
    // Bracketed names become their control bytes, and the line ends between them are dropped.
    EXPECT_EQ(decodeReplayText("[SOH]A0000[EOT]\r\n[SOH]B[EOT]\n"), std::string("\x01"
                                                                                "A0000\x04\x01"
                                                                                "B\x04"));
    // An unknown name and an unclosed bracket stay as literal text. The explicit length 11 keeps
    // the leading NUL in the expected string.
    EXPECT_EQ(decodeReplayText("[NUL][DEL][US][XYZ][SO"), std::string("\0\x7f\x1f[XYZ][SO", 11));
    QTemporaryDir dir;
    std::string path = dir.filePath("replay.txt").toStdString();
    {
        std::ofstream f(path);
        f << "[SOH]line one[EOT]\n[SOH]two[EOT]\n";
    }
    TVelComPort port;
    port.setDevice(std::make_unique<MemoryDevice>("tail"));
    ASSERT_TRUE(port.OpenWithReplay(path).ok());
    // Fifteen bytes come from the file (ten for the first message, five for the second) and four
    // from the device's own data.
    EXPECT_EQ(port.InputCount(), 15 + 4);
    // The replayed bytes are read before the device's.
    EXPECT_EQ(port.Read(100), std::string("\x01line one\x04\x01two\x04tail"));
    {
        std::ofstream f(path);
        for (int i = 0; i < 400; ++i)
            f << "0123456789\n";
    }
    ASSERT_TRUE(port.OpenWithReplay(path).ok());
    // Four hundred lines of ten digits give 4000 bytes, of which only 3000 are queued.
    EXPECT_EQ(port.InputCount(), 3000);
    // A missing replay file still opens, and nothing from the earlier replay is carried over.
    ASSERT_TRUE(port.OpenWithReplay(dir.filePath("missing.txt").toStdString()).ok());
    EXPECT_EQ(port.InputCount(), 0);
}

TEST(ComPort, PeekDoesNotConsumeAndListenersSeeReadBytes) {
    TVelComPort port;
    port.setDevice(std::make_unique<MemoryDevice>("abcdef"));
    ASSERT_TRUE(port.Open().ok());
    std::string seen;
    port.AddByteListener([&](std::uint8_t b) { seen += static_cast<char>(b); });
    // Positions count from 1: position 3 of abcdef is c, and position 7 lies past the six bytes.
    EXPECT_EQ(port.PeekByte(3), 'c');
    EXPECT_EQ(port.PeekByte(7), std::nullopt);
    EXPECT_EQ(port.InputCount(), 6);
    EXPECT_EQ(port.ReadByte(), 'a');
    EXPECT_EQ(port.Read(2), "bc");
    // Listeners see only consumed bytes, so the earlier peeks add nothing.
    EXPECT_EQ(seen, "abc");
    EXPECT_EQ(port.Read(10), "def");
    EXPECT_EQ(port.ReadByte(), std::nullopt);
}

TEST(ComPort, MissingSerialDeviceFailsToOpen) {
    TVelComPort port;
    port.setPortName("/dev/ttyWAVELO-none");
    auto s = port.Open();
    ASSERT_FALSE(s.ok());
    // The error text names the device path that failed.
    EXPECT_NE(s.error().text().find("/dev/ttyWAVELO-none"), std::string::npos);
    EXPECT_FALSE(port.Connected());
}

TEST(UdpFramer, Table) {
    struct Case {
        const char* name;
        std::vector<std::string> datagrams;
        std::vector<std::string> messages;
    } cases[] = {
        {"two messages in one datagram", {"\x01one\x04\x01two\x04"}, {"one", "two"}},
        {"half a message waits for the rest", {"\x01on", "e\x04"}, {"one"}},
        {"bytes before SOH are dropped", {"xx\x01one\x04"}, {"one"}},
        {"a message that lost its EOT gives way to the next", {"\x01lost\x01next\x04"}, {"next"}},
        {"empty message", {"\x01\x04"}, {""}},
    };
    // Each case starts with a fresh framer and feeds its datagrams in order, collecting every
    // message the feeds return.
    for (const auto& c : cases) {
        UdpFramer f;
        std::vector<std::string> got;
        for (const auto& d : c.datagrams)
            for (auto& m : f.feed(d))
                got.push_back(m);
        EXPECT_EQ(got, c.messages) << c.name;
    }
    // A message that never ends. After both feeds the drop counter must read 60001, the SOH plus
    // the 60000 a's. A later whole message must still be framed, and what the framer holds back
    // must stay within kDatagramBufferCap.
    UdpFramer f;
    EXPECT_TRUE(f.feed("\x01" + std::string(60000, 'a')).empty());
    EXPECT_TRUE(f.feed(std::string(10000, 'b')).empty());
    EXPECT_EQ(f.droppedBytes(), 60001);
    EXPECT_EQ(f.feed("\x01ok\x04"), std::vector<std::string>{"ok"});
    EXPECT_LE(f.pending(), kDatagramBufferCap);
}

TEST(AsyncCom, UdpSendFramesAndReceiveQueues) {
    ensureApp();
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
    TVelUDPCom com("127.0.0.1", 0, peer.localPort(), "127.0.0.1");
    ASSERT_TRUE(com.open().ok());
    com.Send("A0000");
    ASSERT_TRUE(peer.waitForReadyRead(2000));
    QByteArray d(static_cast<int>(peer.pendingDatagramSize()), '\0');
    peer.readDatagram(d.data(), d.size());
    // Send wraps the five-character payload in SOH and EOT, seven bytes in one datagram.
    EXPECT_EQ(d, QByteArray("\x01"
                            "A0000\x04",
                            7));

    std::vector<std::string> got;
    com.OnReceive = [&](TVelAsyncCom*, const std::string& m) { got.push_back(m); };
    // The second message is split across two datagrams and must come out whole, after the first.
    peer.writeDatagram(QByteArray("\x01one\x04\x01tw"), QHostAddress::LocalHost, com.boundPort());
    peer.writeDatagram(QByteArray("o\x04"), QHostAddress::LocalHost, com.boundPort());
    QElapsedTimer t;
    t.start();
    // Receipt runs through the Qt event loop, so the test pumps events for up to three seconds.
    while (got.size() < 2 && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(got, (std::vector<std::string>{"one", "two"}));
}

TEST(AsyncCom, DeliveryDropsMessagesWithoutCallbackAndKeepsOrder) {
    ensureApp();
    TVelLocalCom com(7, "nobody", "wavelo-test-delivery");
    com.queueMessage("a");
    // With no OnReceive set, delivery discards the waiting message instead of keeping it for a
    // later callback.
    com.deliver();
    EXPECT_EQ(com.queued(), 0);
    std::string seen;
    com.OnReceive = [&](TVelAsyncCom*, const std::string& m) { seen += m; };
    com.queueMessage("b");
    com.queueMessage("c");
    com.deliver();
    EXPECT_EQ(seen, "bc");
}

// A server's channel: one read of thousands of equal requests gives one message; the batch, the
// queue and each delivery are bounded, and the rest waits for later turns.
TEST(AsyncCom, InputLimitsBoundWhatOneDatagramCanCause) {
    ensureApp();
    TVelLocalCom com(7, "nobody", "wavelo-test-limits");
    // The results below fit these values as 16 taken per read, 64 waiting in all and 8 handed out
    // per delivery.
    com.setInputLimits({16, 64, 8, true});
    std::vector<std::string> seen;
    com.OnReceive = [&](TVelAsyncCom*, const std::string& m) { seen.push_back(m); };

    UdpFramer framer;
    std::string flood;
    for (int i = 0; i < 9000; ++i)
        flood += "\x01"
                 "B0000\x04";
    // Nine thousand identical messages in one read reach OnReceive only once.
    com.queueBatch(framer.feed(flood));
    com.deliver();
    EXPECT_EQ(seen, std::vector<std::string>{"B0000"});

    // Distinct requests: 16 taken from the read, 8 handed out per turn.
    seen.clear();
    std::vector<std::string> distinct;
    for (int i = 0; i < 1000; ++i)
        distinct.push_back("I" + std::to_string(i));
    com.queueBatch(distinct);
    // Of 1000 distinct messages only the first 16 are queued.
    EXPECT_EQ(com.queued(), 16);
    com.deliver();
    EXPECT_EQ(seen.size(), 8u);
    com.deliver();
    EXPECT_EQ(seen.size(), 16u);
    EXPECT_EQ(seen.back(), "I15");
    // Drops so far: 8999 repeats from the flood plus 984 of the distinct batch (1000 − 16).
    EXPECT_EQ(com.droppedInput(), 8999 + 984);

    // The waiting queue is bounded across reads too.
    for (int i = 0; i < 20; ++i)
        com.queueBatch({distinct.begin() + i * 10, distinct.begin() + i * 10 + 10});
    // Twenty batches of ten each fit the per-read limit, but their 200 messages stop at 64 queued.
    EXPECT_EQ(com.queued(), 64);
}

TEST(AsyncCom, LocalLinkKeepsBoundariesAndChannels) {
    ensureApp();
    QTemporaryDir runtime;
    // The runtime directory points at a temporary one for this test and is unset at the end.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    // No receiver: nothing sent, nothing reported.
    TVelLocalCom lonely(3, "Wavelo Scoreboard", "Wavelo Meet A");
    // Sending with no listener on the other side must return without an error and deliver nothing.
    lonely.Send("into the void");

    TVelLocalCom board3(3, "Wavelo Meet", "Wavelo Scoreboard");
    TVelLocalCom board4(4, "Wavelo Meet", "Wavelo Scoreboard");
    ASSERT_TRUE(board3.listen().ok());
    ASSERT_TRUE(board4.listen().ok());
    std::vector<std::string> on3, on4;
    board3.OnReceive = [&](TVelAsyncCom*, const std::string& m) { on3.push_back(m); };
    board4.OnReceive = [&](TVelAsyncCom*, const std::string& m) { on4.push_back(m); };
    // The sender's two names are the listeners' in reverse order. Only board3 shares its channel
    // number, so board4 gets nothing and channel 9 reaches no one.
    TVelLocalCom meet(3, "Wavelo Scoreboard", "Wavelo Meet");
    meet.Send("first");
    // An embedded NUL must survive, and the two sends must arrive as two separate messages.
    meet.Send(std::string("with\0zero", 9));
    TVelLocalCom other(9, "Wavelo Scoreboard", "Wavelo Meet");
    other.Send("channel 9");
    QElapsedTimer t;
    t.start();
    while (on3.size() < 2 && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(on3, (std::vector<std::string>{"first", std::string("with\0zero", 9)}));
    EXPECT_TRUE(on4.empty());
    qunsetenv("XDG_RUNTIME_DIR");
}
