// net::TcpSocket against servers on 127.0.0.1.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/net/TcpSocket.h"
#include "support/EventLoop.h"
#include "support/FakeReceiver.h"

using testsupport::FakeReceiver;
using testsupport::pumpFor;
using testsupport::pumpUntil;

namespace {

// Runs a net::TcpSocket against servers on the loopback address and checks which callbacks come,
// how often and in what order. The fixture's connect, write and read helpers raise a flag in the
// Recorder while the socket's method runs; a callback adds that flag to a counter, which must
// still be zero at the end of the test. Between calls a test pumps the event loop, either until a
// recorded count is reached or for a fixed time to show that nothing more arrives. Calls to
// socket.disconnect() bypass the helpers, because its callback is meant to come before it returns.
const QString kLoopback = QStringLiteral("127.0.0.1");

// Records every callback; flags one that arrives from inside a call of ours.
struct Recorder : net::TcpSocketDelegate {
    QStringList events;  // "connected", "read:<bytes>", "disconnected"
    QList<QByteArray> reads;
    QList<long> tags;
    int connected = 0;
    int disconnected = 0;
    bool insideCall = false;
    // Counts the callbacks that arrived while insideCall was up: the bool adds 1 or 0.
    int reentrant = 0;

    void socketDidConnectToHost(net::TcpSocket*, const QString&, uint16_t) override
    {
        reentrant += insideCall;
        ++connected;
        events << QStringLiteral("connected");
    }
    void socketDidReadData(net::TcpSocket*, const QByteArray& data, long tag) override
    {
        reentrant += insideCall;
        reads << data;
        tags << tag;
        events << QStringLiteral("read:") + QString::fromLatin1(data);
    }
    void socketDidDisconnect(net::TcpSocket*, const QString&) override
    {
        reentrant += insideCall;
        ++disconnected;
        events << QStringLiteral("disconnected");
    }
};

class TcpSocketTest : public ::testing::Test {
protected:
    // Must stay declared before the socket: members are destroyed in reverse order, so the
    // recorder outlives the socket that was given its address.
    Recorder rec;
    net::TcpSocket socket{&rec};

    // The result says only whether the attempt started. Success or failure comes later through a
    // callback, so a caller has to pump the event loop before looking at rec.
    bool connect(const std::optional<QString>& host, uint16_t port, double timeout = 5.0)
    {
        rec.insideCall = true;
        const bool started = socket.connectToHost(host, port, timeout);
        rec.insideCall = false;
        return started;
    }
    void write(const QByteArray& bytes, double timeout = 5.0, long tag = 0)
    {
        rec.insideCall = true;
        socket.writeData(bytes, timeout, tag);
        rec.insideCall = false;
    }
    void read(double timeout = 5.0, long tag = 0)
    {
        rec.insideCall = true;
        socket.readData(timeout, tag);
        rec.insideCall = false;
    }
    // Waits on both ends, because the client can see the connection open before the receiver has
    // taken it, and a test may send from the receiver at once. It expects the test's first
    // successful connect: after a reconnect rec.connected is 2 and the first wait would fail.
    void connectTo(FakeReceiver& receiver)
    {
        ASSERT_TRUE(connect(kLoopback, receiver.port()));
        ASSERT_TRUE(pumpUntil([&] { return rec.connected == 1; }));
        ASSERT_TRUE(pumpUntil([&] { return receiver.openConnections() == 1; }));
    }
    void TearDown() override { EXPECT_EQ(rec.reentrant, 0) << "a callback came from inside a call"; }
};

// A listening socket that is never accepted from: with its accept queue full,
// the kernel drops further connection attempts (they never complete), and a
// connection in the queue takes bytes only until its buffers are full.
struct UnacceptingListener {
    int fd = -1;
    uint16_t port = 0;
    // Binding to port 0 lets the kernel pick a free port, which getsockname then reads back. After
    // a failure port stays 0, and the tests assert on that, since a constructor cannot use the
    // fatal ASSERT macros.
    explicit UnacceptingListener(int backlog)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, backlog) != 0) {
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
            return;
        }
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
    }
    ~UnacceptingListener() { ::close(fd); }
};

}  // namespace

TEST_F(TcpSocketTest, ConnectThatCannotStartGivesFalseAndNoCallback)
{
    QString error;
    EXPECT_FALSE(socket.connectToHost(std::nullopt, 9000, 5.0, &error));
    EXPECT_FALSE(error.isEmpty());
    // A null string and an empty one are different values in Qt; both are refused like a missing
    // host.
    EXPECT_FALSE(socket.connectToHost(QString(), 9000, 5.0, &error));
    EXPECT_FALSE(socket.connectToHost(QStringLiteral(""), 9000, 5.0));
    // The loop runs for a while so that a callback that was merely postponed would show up in
    // events.
    pumpFor(100);
    EXPECT_TRUE(rec.events.isEmpty());
    EXPECT_FALSE(socket.isConnected());
    EXPECT_FALSE(socket.isConnecting());
}

TEST_F(TcpSocketTest, NoSecondConnectWhileConnectingOrConnected)
{
    FakeReceiver receiver(QStringLiteral("unused-phrase!!"));
    ASSERT_TRUE(connect(kLoopback, receiver.port()));
    // The event loop has not run since connect, so the attempt is still open here.
    EXPECT_TRUE(socket.isConnecting());
    EXPECT_FALSE(socket.isConnected());
    EXPECT_FALSE(connect(kLoopback, receiver.port()));
    ASSERT_TRUE(pumpUntil([&] { return rec.connected == 1; }));
    EXPECT_TRUE(socket.isConnected());
    EXPECT_FALSE(socket.isConnecting());
    EXPECT_FALSE(connect(kLoopback, receiver.port()));
    pumpFor(100);
    // The two refused calls leave no trace: no disconnected callback, and the running connection
    // goes on untouched.
    EXPECT_EQ(rec.events, QStringList{QStringLiteral("connected")});
    EXPECT_EQ(receiver.connectionCount(), 1);
}

TEST_F(TcpSocketTest, FailedAttemptsEndInOneDisconnectedCallback)
{
    struct Case {
        const char* what;
        QString host;
        uint16_t port;
    };
    // These attempts do start, unlike those with no host at all, and fail only later. Names under
    // .invalid are reserved never to resolve; the upper-case one with a trailing dot is the same
    // name in its fully qualified form.
    const Case cases[] = {
        {"refused", kLoopback, FakeReceiver::closedPort()},
        {"not resolved", QStringLiteral("receiver.invalid"), 9000},
        {"not resolved, upper case", QStringLiteral("RECEIVER.INVALID."), 9000},
        {"port 0", kLoopback, 0},
    };
    for (const Case& c : cases) {
        // A fresh pair per case starts the counts at zero. TearDown looks only at the fixture's
        // recorder, so reentrant is checked here as well.
        Recorder r;
        net::TcpSocket s(&r);
        r.insideCall = true;
        ASSERT_TRUE(s.connectToHost(c.host, c.port, 5.0)) << c.what;
        r.insideCall = false;
        EXPECT_TRUE(pumpUntil([&] { return r.disconnected == 1; })) << c.what;
        // Pumping on after the first callback would reveal a second one.
        pumpFor(50);
        EXPECT_EQ(r.events, QStringList{QStringLiteral("disconnected")}) << c.what;
        EXPECT_EQ(r.reentrant, 0) << c.what;
        EXPECT_FALSE(s.isConnected());
        EXPECT_FALSE(s.isConnecting());
    }
}

TEST_F(TcpSocketTest, ConnectTimeOutEndsTheAttempt)
{
    UnacceptingListener full(0);
    ASSERT_NE(full.port, 0);
    // Fill the accept queue, so the next attempt gets no answer.
    QTcpSocket filler;
    filler.connectToHost(kLoopback, full.port);
    ASSERT_TRUE(filler.waitForConnected(2000));
    QTcpSocket filler2;
    // How many connections fit a backlog of 0 is up to the kernel, so this one may or may not
    // complete and its result is not checked. Both fillers stay in scope to keep their places in
    // the queue.
    filler2.connectToHost(kLoopback, full.port);
    filler2.waitForConnected(300);

    ASSERT_TRUE(connect(kLoopback, full.port, 0.3));
    // 100 ms is well inside the 0.3 s time-out, so an attempt that got no answer must still be
    // connecting afterwards.
    pumpFor(100);
    if (rec.connected) {
        GTEST_SKIP() << "the kernel took the connection despite the full accept queue";
    }
    EXPECT_TRUE(socket.isConnecting());
    ASSERT_TRUE(pumpUntil([&] { return rec.disconnected == 1; }, 3000));
    EXPECT_EQ(rec.events, QStringList{QStringLiteral("disconnected")});
    EXPECT_FALSE(socket.isConnecting());
    // The socket takes a new attempt afterwards.
    FakeReceiver receiver(QStringLiteral("unused-phrase!!"));
    // The wait for rec.connected == 1 inside works here because the timed-out attempt never
    // counted as connected.
    connectTo(receiver);
}

TEST_F(TcpSocketTest, WritesGoOutInOrderAndReadsAnswerInOrder)
{
    FakeReceiver receiver(QStringLiteral("unused-phrase!!"));
    receiver.queueReply("first");
    receiver.queueReply("second");
    connectTo(receiver);
    write("one\r\n", 5.0, 7);
    read(5.0, 7);
    // The second write waits for the first reply. If both replies were on their way together, one
    // read could take them as "firstsecond".
    ASSERT_TRUE(pumpUntil([&] { return rec.reads.size() == 1; }));
    write("two\r\n");
    read(5.0, 3);
    ASSERT_TRUE(pumpUntil([&] { return rec.reads.size() == 2; }));
    EXPECT_EQ(receiver.received(), QByteArray("one\r\ntwo\r\n"));
    EXPECT_EQ(rec.reads, (QList<QByteArray>{"first", "second"}));
    // Tags 7 and 3 are neither the default nor rising, so they can only come back from the reads
    // that carried them.
    EXPECT_EQ(rec.tags, (QList<long>{7, 3}));
    EXPECT_TRUE(socket.isConnected());
}

TEST_F(TcpSocketTest, BytesWithoutAReadWaitAndOneReadTakesAllThatArrived)
{
    FakeReceiver receiver(QStringLiteral("unused-phrase!!"));
    connectTo(receiver);
    receiver.sendRaw("abc");
    pumpFor(60);
    receiver.sendRaw("def");
    pumpFor(100);
    EXPECT_TRUE(rec.reads.isEmpty());
    read();
    ASSERT_TRUE(pumpUntil([&] { return rec.reads.size() == 1; }));
    EXPECT_EQ(rec.reads.front(), QByteArray("abcdef"));
    // A second read waits for new bytes.
    read();
    pumpFor(100);
    EXPECT_EQ(rec.reads.size(), 1);
    receiver.sendRaw("g");
    ASSERT_TRUE(pumpUntil([&] { return rec.reads.size() == 2; }));
    EXPECT_EQ(rec.reads.back(), QByteArray("g"));
}

TEST_F(TcpSocketTest, WaitingBytesAreBoundedAndCanBeTaken)
{
    FakeReceiver receiver(QStringLiteral("unused-phrase!!"));
    socket.setWaitingDataLimit(1000);
    connectTo(receiver);
    receiver.sendRaw(QByteArray(600, 'a'));
    receiver.sendRaw(QByteArray(400, 'b'));
    pumpFor(150);
    EXPECT_TRUE(socket.isConnected()) << "the limit itself is kept";
    // 600 + 400 bytes is exactly the limit of 1000, which is still allowed. Taking them empties
    // the store, so the counting starts again from nothing.
    EXPECT_EQ(socket.takeWaitingData(), QByteArray(600, 'a') + QByteArray(400, 'b'));
    EXPECT_TRUE(socket.takeWaitingData().isEmpty());

    // A read takes what comes while it waits, however much.
    read();
    receiver.sendRaw(QByteArray(1500, 'c'));
    ASSERT_TRUE(pumpUntil([&] { return rec.reads.size() == 1; }));
    pumpFor(100);
    EXPECT_TRUE(socket.isConnected());
    // How TCP splits the 1500 bytes is not fixed, so only the sum is. If the read gets 1001 bytes,
    // the other 499 wait within the limit; taking them here also clears the store for the next
    // step.
    EXPECT_EQ(socket.takeWaitingData().size() + rec.reads.front().size(), 1500);
    EXPECT_LE(rec.reads.front().size(), 1001);

    // One byte over the limit while nothing asks for it cuts the peer off.
    receiver.sendRaw(QByteArray(1001, 'd'));
    ASSERT_TRUE(pumpUntil([&] { return rec.disconnected == 1; }));
    EXPECT_FALSE(socket.isConnected());
    EXPECT_EQ(rec.reads.size(), 1);
    // The peak covers the whole test: the limit plus the one byte that shows it was passed, even
    // though 1500 bytes were sent at once.
    EXPECT_LE(socket.peakBufferedBytes(), 1001);
    EXPECT_TRUE(pumpUntil([&] { return receiver.openConnections() == 0; }));
}

TEST_F(TcpSocketTest, AReplyInTwoPiecesIsTwoReads)
{
    FakeReceiver receiver(QStringLiteral("unused-phrase!!"));
    receiver.queue(FakeReceiver::Answer::inPieces({"10", "2\r\n"}, 150));
    connectTo(receiver);
    write("line\r\n");
    read();
    ASSERT_TRUE(pumpUntil([&] { return rec.reads.size() == 1; }));
    EXPECT_EQ(rec.reads.front(), QByteArray("10"));
    // 250 ms outlasts the 150 ms between the pieces. A read does not wait for a line end, so
    // joining "10" and "2\r\n" is left to the caller.
    pumpFor(250);  // the second piece is there, but no read asks for it
    EXPECT_EQ(rec.reads.size(), 1);
    read();
    ASSERT_TRUE(pumpUntil([&] { return rec.reads.size() == 2; }));
    EXPECT_EQ(rec.reads.back(), QByteArray("2\r\n"));
}

TEST_F(TcpSocketTest, ReadTimeOutClosesTheConnection)
{
    FakeReceiver receiver(QStringLiteral("unused-phrase!!"));
    receiver.queue(FakeReceiver::Answer::silence());
    connectTo(receiver);
    write("line\r\n");
    read(0.2);
    ASSERT_TRUE(pumpUntil([&] { return rec.disconnected == 1; }, 3000));
    EXPECT_FALSE(socket.isConnected());
    EXPECT_TRUE(rec.reads.isEmpty());
    // The receiver must see the close too, not just the socket's own state.
    EXPECT_TRUE(pumpUntil([&] { return receiver.openConnections() == 0; }));
}

TEST_F(TcpSocketTest, IdleConnectionHasNoTimeOut)
{
    FakeReceiver receiver(QStringLiteral("unused-phrase!!"));
    connectTo(receiver);
    write("line\r\n", 0.1);
    read(0.1);
    ASSERT_TRUE(pumpUntil([&] { return rec.reads.size() == 1; }));
    // Four times the 0.1 s allowed to the write and the read. Their time-outs must end with them,
    // or the idle connection would be cut here.
    pumpFor(400);  // well beyond the operations' time-out
    EXPECT_TRUE(socket.isConnected());
    EXPECT_EQ(rec.disconnected, 0);
}

TEST_F(TcpSocketTest, WriteTimeOutClosesTheConnection)
{
    UnacceptingListener listener(8);  // takes the connection, never reads
    ASSERT_NE(listener.port, 0);
    ASSERT_TRUE(connect(kLoopback, listener.port));
    ASSERT_TRUE(pumpUntil([&] { return rec.connected == 1; }));
    // 64 MiB is meant to exceed what the buffers of both ends hold, so the write gets stuck once
    // they are full and its 0.3 s run out.
    write(QByteArray(64 * 1024 * 1024, 'x'), 0.3);
    ASSERT_TRUE(pumpUntil([&] { return rec.disconnected == 1; }, 5000));
    EXPECT_FALSE(socket.isConnected());
}

TEST_F(TcpSocketTest, DisconnectCallsBackBeforeItReturns)
{
    FakeReceiver receiver(QStringLiteral("unused-phrase!!"));
    connectTo(receiver);
    socket.disconnect();
    // Checked without pumping in between, so the callback must already have come during
    // disconnect().
    EXPECT_EQ(rec.events, (QStringList{QStringLiteral("connected"), QStringLiteral("disconnected")}));
    EXPECT_FALSE(socket.isConnected());
    EXPECT_TRUE(pumpUntil([&] { return receiver.openConnections() == 0; }));
    pumpFor(50);
    EXPECT_EQ(rec.disconnected, 1);
    // Nothing open: no callback.
    socket.disconnect();
    EXPECT_EQ(rec.disconnected, 1);
}

TEST_F(TcpSocketTest, DisconnectWhileConnectingDropsTheConnectedCallback)
{
    FakeReceiver receiver(QStringLiteral("unused-phrase!!"));
    ASSERT_TRUE(connect(kLoopback, receiver.port()));
    socket.disconnect();
    // An attempt given up before it opened still reports its end once, and the pumping below must
    // not bring a late "connected".
    EXPECT_EQ(rec.events, QStringList{QStringLiteral("disconnected")});
    pumpFor(150);
    EXPECT_EQ(rec.events, QStringList{QStringLiteral("disconnected")});
    EXPECT_FALSE(socket.isConnected());
}

TEST_F(TcpSocketTest, DisconnectDropsAReadNotYetDelivered)
{
    FakeReceiver receiver(QStringLiteral("unused-phrase!!"));
    connectTo(receiver);
    receiver.sendRaw("late");
    pumpFor(100);
    read();
    socket.disconnect();  // the read is queued and its bytes are there
    pumpFor(100);
    // No "read:late" here: although the bytes had arrived before the read was made, a read
    // delivers from the event loop, and the disconnect got in first.
    EXPECT_EQ(rec.events, (QStringList{QStringLiteral("connected"), QStringLiteral("disconnected")}));
}

TEST_F(TcpSocketTest, PeerCloseDeliversTheReplyFirst)
{
    FakeReceiver receiver(QStringLiteral("unused-phrase!!"));
    receiver.queue(FakeReceiver::Answer::replyThenClose("102\r\n"));
    connectTo(receiver);
    write("line\r\n");
    read();
    ASSERT_TRUE(pumpUntil([&] { return rec.disconnected == 1; }));
    // The close may reach the socket together with the reply, yet the waiting read is served
    // before the end is reported.
    EXPECT_EQ(rec.events, (QStringList{QStringLiteral("connected"), QStringLiteral("read:102\r\n"),
                                       QStringLiteral("disconnected")}));
}

TEST_F(TcpSocketTest, PeerCloseWhileIdleAndReconnect)
{
    FakeReceiver receiver(QStringLiteral("unused-phrase!!"));
    connectTo(receiver);
    receiver.closeAll();
    ASSERT_TRUE(pumpUntil([&] { return rec.disconnected == 1; }));
    EXPECT_FALSE(socket.isConnected());
    // Writes and reads without a connection are dropped.
    write("nowhere\r\n");
    read();
    pumpFor(50);
    ASSERT_TRUE(connect(kLoopback, receiver.port()));
    // The recorder counts across the whole test, so the second connection makes 2; connectTo,
    // which waits for 1, would not do here.
    ASSERT_TRUE(pumpUntil([&] { return rec.connected == 2; }));
    write("again\r\n");
    read();
    ASSERT_TRUE(pumpUntil([&] { return rec.reads.size() == 1; }));
    // "nowhere" is missing from the received bytes: it was dropped, not held back for the next
    // connection.
    EXPECT_EQ(receiver.received(), QByteArray("again\r\n"));
    EXPECT_EQ(receiver.connectionCount(), 2);
}

TEST_F(TcpSocketTest, WriteAndReadQueuedWhileConnectingRunOnceOpen)
{
    FakeReceiver receiver(QStringLiteral("unused-phrase!!"));
    ASSERT_TRUE(connect(kLoopback, receiver.port()));
    write("early\r\n");
    read();
    ASSERT_TRUE(pumpUntil([&] { return rec.reads.size() == 1; }));
    // The early read is answered only after the connected callback. No reply was queued, so
    // "102\r\n" is what the receiver answers by itself.
    EXPECT_EQ(rec.events, (QStringList{QStringLiteral("connected"), QStringLiteral("read:102\r\n")}));
    EXPECT_EQ(receiver.received(), QByteArray("early\r\n"));
}
