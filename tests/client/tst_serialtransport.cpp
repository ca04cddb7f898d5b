// SPDX-License-Identifier: MIT
// The serial transport on a pseudo-terminal the test plays the far end of: what ends it as
// lost, and what does not.

#include "client/serialtransport.h"

#include <QSignalSpy>
#include <QtTest>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace kt26;
using namespace kt26::client;

namespace {

// How long the kernel may take to pass bytes between the two ends.
constexpr int kDeliveryTimeoutMs = 2000;

const QByteArray kReply = QByteArray::fromHex("0103020019798E");

} // namespace

class SerialTransportOnPty : public QObject {
    Q_OBJECT

private slots:
    void init() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(master_ >= 0);
        QCOMPARE(::grantpt(master_), 0);
        QCOMPARE(::unlockpt(master_), 0);
        slave_ = QString::fromLocal8Bit(::ptsname(master_));
        // A second opener of the terminal, opened before the transport sets it exclusive.
        other_ = ::open(QFile::encodeName(slave_).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(other_ >= 0);
        transport_ = std::make_unique<SerialTransport>(slave_, LineSettings{});
        QCOMPARE(transport_->open(), Transport::OpenResult::Open);
    }
    void cleanup() {
        transport_.reset();
        for (int* fd : {&other_, &master_}) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
    }

    // The system tells of bytes, and another opener flushes them before the notice is
    // handled (one turn of the event loop runs both): the notice then reads nothing, as
    // after a hang-up, but the device is still there and still heard. What the empty read
    // is called follows whatever errno the thread was left with.
    void flushedBeforeTheNoticeIsNoLoss_data() {
        QTest::addColumn<int>("leftErrno");
        QTest::newRow("ReadError (ENOTTY left)") << ENOTTY;
        QTest::newRow("ResourceError (EAGAIN left)") << EAGAIN;
    }
    void flushedBeforeTheNoticeIsNoLoss() {
        QFETCH(int, leftErrno);
        QSignalSpy failed(transport_.get(), &Transport::failed);
        QSignalSpy received(transport_.get(), &Transport::received);
        sendFromTheModule(kReply);
        QMetaObject::invokeMethod(
            this,
            [this, leftErrno] {
                ::tcflush(other_, TCIFLUSH);
                errno = leftErrno;
            },
            Qt::QueuedConnection);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(failed.isEmpty());
        QVERIFY(transport_->isOpen());
        QVERIFY(received.isEmpty());

        sendFromTheModule(kReply);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, kDeliveryTimeoutMs);
        QCOMPARE(received[0][0].toByteArray().toHex(' '), kReply.toHex(' '));
        QVERIFY(failed.isEmpty());
    }

    // The far end closes, as a module's terminal does when it ends or an adapter is pulled.
    void hangUpIsALoss() {
        QSignalSpy failed(transport_.get(), &Transport::failed);
        ::close(master_);
        master_ = -1;
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kDeliveryTimeoutMs);
        QCOMPARE(failed[0][0].value<PortError>().kind, PortError::Kind::Lost);
        QVERIFY(!transport_->isOpen());
    }

private:
    // Written to the master; back once the terminal holds them.
    void sendFromTheModule(const QByteArray& bytes) {
        const auto size = static_cast<std::size_t>(bytes.size());
        QCOMPARE(::write(master_, bytes.constData(), size), static_cast<ssize_t>(size));
        pollfd arrived{other_, POLLIN, 0};
        QCOMPARE(::poll(&arrived, 1, kDeliveryTimeoutMs), 1);
    }

    int master_ = -1;
    int other_ = -1;
    QString slave_;
    std::unique_ptr<SerialTransport> transport_;
};

QTEST_GUILESS_MAIN(SerialTransportOnPty)
#include "tst_serialtransport.moc"
