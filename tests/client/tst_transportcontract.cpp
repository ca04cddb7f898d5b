// SPDX-License-Identifier: MIT
// One set of checks for every transport the engine talks through: the fake on virtual time, the
// serial transport on a pseudo-terminal the test plays the far end of, and the network
// transport to a raw TCP server on loopback. Each behaviour is one slot, run against all three.

#include "client/networktransport.h"
#include "client/serialtransport.h"
#include "testing/faketransport.h"
#include "testing/virtualclock.h"

#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace kt26;
using namespace kt26::client;

namespace {

// A request and a reply as the engine and a module exchange them.
const QByteArray kRequest = QByteArray::fromHex("0103000A0001A408");
const QByteArray kReply = QByteArray::fromHex("0103020019798E");

// However loaded the machine, the kernel passes bytes between two ends of a terminal or a
// loopback connection well within this.
constexpr int kDeadlineMs = 10000;

} // namespace

class TransportContract : public QObject {
    Q_OBJECT

protected:
    // A transport to a far end that the test plays, not yet opened.
    virtual void setUpPeer() = 0;
    virtual void tearDownPeer() = 0;
    virtual Transport& transport() = 0;
    virtual void peerSend(const QByteArray& bytes) = 0;
    virtual QByteArray peerReceived() = 0; // everything the far end has got so far
    virtual void peerGone() = 0;           // unplugged, ended, closed by the server
    // Lets the far end and the clock move on until `done` holds, or gives up.
    virtual bool waitFor(const std::function<bool()>& done) = 0;
    // Lets a while pass in which nothing should happen, to see that nothing does.
    virtual void quietWhile() = 0;

    // Opens, waiting for opened() when the transport is still connecting.
    bool openNow() {
        Transport& t = transport();
        QSignalSpy opened(&t, &Transport::opened);
        const Transport::OpenResult result = t.open();
        if (result == Transport::OpenResult::Failed) {
            qWarning() << "open failed:" << t.error().detail;
            return false;
        }
        if (result == Transport::OpenResult::Pending &&
            !waitFor([&] { return !opened.isEmpty(); })) {
            return false;
        }
        return t.isOpen();
    }

    // What arrives through received(), in order, until it is `expected` or the deadline.
    bool receives(QSignalSpy& received, const QByteArray& expected) {
        QByteArray all;
        const auto gather = [&] {
            all.clear();
            for (const QList<QVariant>& args : received) {
                all += args[0].toByteArray();
            }
            return all.size() >= expected.size();
        };
        waitFor(gather);
        gather();
        if (all != expected) {
            qWarning() << "received" << all.toHex(' ') << "expected" << expected.toHex(' ');
        }
        return all == expected;
    }

private slots:
    void init() { setUpPeer(); }
    void cleanup() { tearDownPeer(); }

    void opensAndCloses() {
        Transport& t = transport();
        QVERIFY(!t.isOpen());
        QVERIFY(openNow());
        QCOMPARE(t.error().kind, PortError::Kind::None);
        QVERIFY(!t.name().isEmpty());
        t.close();
        QVERIFY(!t.isOpen());
        QVERIFY(!t.write(kRequest));
        QVERIFY(t.error().kind != PortError::Kind::None);
    }

    void writesReachThePeer() {
        QVERIFY(openNow());
        QVERIFY(transport().write(kRequest));
        QVERIFY(waitFor([&] { return peerReceived().size() >= kRequest.size(); }));
        QCOMPARE(peerReceived().toHex(' '), kRequest.toHex(' '));
    }

    // Bytes come as they arrive and in order, in however many pieces; nothing comes while the
    // line is quiet.
    void receivesInOrder() {
        QVERIFY(openNow());
        QSignalSpy received(&transport(), &Transport::received);
        quietWhile();
        QVERIFY(received.isEmpty());
        peerSend(kReply.left(3));
        QVERIFY(receives(received, kReply.left(3)));
        peerSend(kReply.mid(3));
        QVERIFY(receives(received, kReply));
        for (const QList<QVariant>& args : received) {
            QVERIFY(!args[0].toByteArray().isEmpty());
        }
    }

    void failsOnceOnLoss() {
        QVERIFY(openNow());
        QSignalSpy failed(&transport(), &Transport::failed);
        peerGone();
        QVERIFY(waitFor([&] { return !failed.isEmpty(); }));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0][0].value<PortError>().kind, PortError::Kind::Lost);
        QVERIFY(!transport().isOpen());
        QCOMPARE(transport().error().kind, PortError::Kind::Lost);
        QVERIFY(!transport().write(kRequest));
        // A loss is told once, not again on every later turn.
        quietWhile();
        QCOMPARE(failed.size(), 1);
    }

    // Once closed, what the far end sends reaches nobody: a late reply to a run that ended is
    // never taken for anything.
    void hearsNothingOnceClosed() {
        QVERIFY(openNow());
        QSignalSpy received(&transport(), &Transport::received);
        transport().close();
        peerSend(kReply);
        quietWhile();
        QVERIFY(received.isEmpty());
    }

    // Closed and opened again, the transport writes and hears as the first time.
    void reopens() {
        QVERIFY(openNow());
        transport().close();
        QVERIFY(openNow());
        QSignalSpy received(&transport(), &Transport::received);
        QVERIFY(transport().write(kRequest));
        QVERIFY(waitFor([&] { return peerReceived().endsWith(kRequest); }));
        peerSend(kReply);
        QVERIFY(receives(received, kReply));
    }
};

// ---- the fake on virtual time -----------------------------------------------------------------

class FakeContract final : public TransportContract {
    Q_OBJECT

    static constexpr std::int64_t kVirtualLimitUs = 2'000'000;

    void setUpPeer() override {
        clock_ = std::make_unique<testing::VirtualClock>();
        transport_ = std::make_unique<testing::FakeTransport>(*clock_);
    }
    void tearDownPeer() override {
        transport_.reset();
        clock_.reset();
    }
    Transport& transport() override { return *transport_; }
    void peerSend(const QByteArray& bytes) override { transport_->deliver(bytes); }
    QByteArray peerReceived() override {
        QByteArray all;
        for (const QByteArray& frame : transport_->written()) {
            all += frame;
        }
        return all;
    }
    void peerGone() override { transport_->lose(); }
    bool waitFor(const std::function<bool()>& done) override {
        return clock_->advanceUntilUs(done, kVirtualLimitUs);
    }
    void quietWhile() override { clock_->advanceUs(kVirtualLimitUs); }

    std::unique_ptr<testing::VirtualClock> clock_;
    std::unique_ptr<testing::FakeTransport> transport_;
};

// ---- real time: the far end's events come through the event loop -----------------------------

class RealContract : public TransportContract {
    Q_OBJECT

protected:
    bool waitFor(const std::function<bool()>& done) override {
        return QTest::qWaitFor(done, kDeadlineMs);
    }
    // Long enough for a stray event of the far end to come through on a loaded machine; a
    // check of nothing cannot wait for a signal.
    void quietWhile() override { QTest::qWait(kQuietMs); }

    static constexpr int kQuietMs = 300;
};

// The serial transport on a pseudo-terminal: the test holds the master, the transport opens the
// slave.
class PtyContract final : public RealContract {
    Q_OBJECT

    void setUpPeer() override {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(master_ >= 0);
        QCOMPARE(::grantpt(master_), 0);
        QCOMPARE(::unlockpt(master_), 0);
        slave_ = QString::fromLocal8Bit(::ptsname(master_));
        // Held open, so that the terminal's number is not another test's while this one runs.
        held_ = ::open(QFile::encodeName(slave_).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(held_ >= 0);
        transport_ =
            std::make_unique<SerialTransport>(slave_, LineSettings{}, QStringLiteral("COM7"));
        received_.clear();
    }
    void tearDownPeer() override {
        transport_.reset();
        for (int* fd : {&held_, &master_}) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
    }
    Transport& transport() override { return *transport_; }
    void peerSend(const QByteArray& bytes) override {
        const auto size = static_cast<std::size_t>(bytes.size());
        QCOMPARE(::write(master_, bytes.constData(), size), static_cast<ssize_t>(size));
    }
    QByteArray peerReceived() override {
        char buf[256];
        ssize_t n = 0;
        while (master_ >= 0 && (n = ::read(master_, buf, sizeof buf)) > 0) {
            received_.append(buf, static_cast<qsizetype>(n));
        }
        return received_;
    }
    void peerGone() override {
        ::close(master_);
        master_ = -1;
    }

    int master_ = -1;
    int held_ = -1;
    QString slave_;
    QByteArray received_;
    std::unique_ptr<SerialTransport> transport_;
};

// The network transport to a raw TCP serial server on loopback, which the test plays.
class TcpContract final : public RealContract {
    Q_OBJECT

    void setUpPeer() override {
        server_ = std::make_unique<QTcpServer>();
        QVERIFY(server_->listen(QHostAddress::LocalHost));
        connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] {
            while (QTcpSocket* s = server_->nextPendingConnection()) {
                peer_ = s;
            }
        });
        NetworkAddress address;
        address.kind = NetworkAddress::Kind::RawTcp;
        address.host = QStringLiteral("127.0.0.1");
        address.port = server_->serverPort();
        transport_ = std::make_unique<NetworkTransport>(address, LineSettings{}, clock_);
        received_.clear();
    }
    void tearDownPeer() override {
        transport_.reset();
        server_.reset();
    }
    Transport& transport() override { return *transport_; }
    void peerSend(const QByteArray& bytes) override {
        QVERIFY(waitFor([this] { return !peer_.isNull(); }));
        QCOMPARE(peer_->write(bytes), bytes.size());
        peer_->flush();
    }
    QByteArray peerReceived() override {
        // Every connection the transport made, the latest last.
        for (QTcpSocket* s : server_->findChildren<QTcpSocket*>()) {
            received_ += s->readAll();
        }
        return received_;
    }
    void peerGone() override {
        QVERIFY(waitFor([this] { return !peer_.isNull(); }));
        peer_->abort();
    }

    std::unique_ptr<QTcpServer> server_;
    QPointer<QTcpSocket> peer_; // the latest connection
    QByteArray received_;
    RealClock clock_;
    std::unique_ptr<NetworkTransport> transport_;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qRegisterMetaType<PortError>();
    FakeContract fake;
    PtyContract pty;
    TcpContract tcp;
    int status = QTest::qExec(&fake, argc, argv);
    status |= QTest::qExec(&pty, argc, argv);
    status |= QTest::qExec(&tcp, argc, argv);
    return status;
}

#include "tst_transportcontract.moc"
