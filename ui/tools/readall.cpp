// SPDX-License-Identifier: MIT
#include "ui/tools/readall.h"

#include "codec/frame.h"
#include "protocol/requesttable.h"

#include <QCoreApplication>
#include <utility>

namespace kt26::tools {

namespace {

constexpr std::uint8_t kReadHolding = 0x03;
constexpr std::uint8_t kReadInput = 0x04;
constexpr char kSensorButton[] = "Command35";

ByteFrame toFrame(const QByteArray& bytes) {
    return ByteFrame(bytes.begin(), bytes.end());
}

// A read reply carries two bytes per register after station, function and byte count, and
// its CRC: a read of one register is answered by 7 bytes.
std::size_t replyLengthOf(const ByteFrame& request) {
    const std::size_t registers = std::size_t(request[4]) << 8 | request[5];
    return 5 + 2 * registers;
}

} // namespace

const std::vector<std::string_view>& ReadAll::Buttons() {
    static const std::vector<std::string_view> buttons = [] {
        std::vector<std::string_view> out{kSensorButton};
        for (const RequestRow& row : RequestTable()) {
            const bool read = row.function == kReadHolding || row.function == kReadInput;
            if (read && row.button != kSensorButton) {
                out.push_back(row.button);
            }
        }
        return out;
    }();
    return buttons;
}

ReadAll::ReadAll(std::unique_ptr<client::Transport> transport, Clock& clock, Protocol& protocol,
                 Panel& panel, ReadAllReceivers receivers)
    : transport_(std::move(transport)), clock_(clock), protocol_(protocol), panel_(panel),
      receivers_(std::move(receivers)) {}

ReadAll::~ReadAll() {
    engine_.reset();
    transport_->close();
    restorePending();
}

// The buttons' commands set the reply kind the window's own road awaits; once the port is the
// window's again, it awaits what it did before, or a frame the module sends by itself would
// be shown as the last value's reply.
void ReadAll::restorePending() {
    if (pendingBefore_) {
        protocol_.PendingReply = *pendingBefore_;
        pendingBefore_.reset();
    }
}

bool ReadAll::start() {
    startUs_ = clock_.nowUs();
    pendingBefore_ = protocol_.PendingReply;
    const client::Transport::OpenResult opened = transport_->open();
    if (opened == client::Transport::OpenResult::Failed) {
        return false;
    }
    engine_ = std::make_unique<client::Engine>(*transport_, clock_);
    connect(engine_.get(), &client::Engine::sent, this,
            [this](const QByteArray& frame) { receivers_.sent(toFrame(frame)); });
    connect(transport_.get(), &client::Transport::failed, this, [this](const PortError& error) {
        const bool connecting = !engine_->busy() && next_ == 0;
        lost_ = true;
        if (connecting) {
            failed_ = int(Buttons().size());
            next_ = Buttons().size();
            receivers_.failed({}, error.detail.isEmpty() ? error.device : error.detail);
            next();
        }
    });
    if (opened == client::Transport::OpenResult::Pending) {
        connect(transport_.get(), &client::Transport::opened, this, [this] { begin(); });
    } else {
        begin();
    }
    return true;
}

void ReadAll::begin() {
    if (next_ == 0 && !lost_) {
        next();
    }
}

void ReadAll::next() {
    const auto& buttons = Buttons();
    std::string_view button;
    if (!lost_ && next_ < buttons.size()) {
        button = buttons[next_++];
    } else {
        // Off the engine's stack: the receiver may end this object.
        finishCall_ = clock_.callAfter(0, [this] { finish(); });
        return;
    }
    // The button's own command: its reply kind awaited, its field blanked, its request.
    const std::optional<std::string> text = protocol_.RunCommand(button, panel_);
    const std::optional<ByteFrame> frame = text ? BuildFrame(*text) : std::nullopt;
    if (!frame) {
        next();
        return;
    }
    const client::Request request{*frame, replyLengthOf(*frame)};
    engine_->submit(request,
                    [this, button](const client::Result& result) { onResult(button, result); });
}

// The engine has decided whether the reply is the module's answer or a frame it sent by
// itself (client/engine.cpp): only its answers reach the window's decoding.
void ReadAll::onResult(std::string_view button, const client::Result& result) {
    // A whole frame with a good CRC goes to the window's decoding, as the button's reply
    // would: a value, or the module's exception.
    const bool whole = result.ok() || result.failure == client::Failure::Exception;
    if (whole) {
        const ReplyResult decoded = protocol_.ProcessReply(result.reply, panel_);
        if (decoded.accepted) {
            receivers_.accepted(result.reply, decoded);
        }
    }
    if (result.ok()) {
        ++read_;
    } else {
        ++failed_;
        receivers_.failed(button, FailureText(result.failure));
    }
    if (result.failure == client::Failure::PortLost) {
        lost_ = true;
    }
    // Silence to the first request: a wrong rate, parity or address, or no module. The others
    // would each only wait out their timeout.
    if (next_ == 1 && result.failure == client::Failure::NoReply) {
        const int unasked = int(Buttons().size() - next_);
        failed_ += unasked;
        next_ = Buttons().size();
        receivers_.failed({}, QCoreApplication::translate(
                                  "kt26::tools::ReadAll",
                                  "其余 %1 项未读取（请检查波特率、校验、停止位和站地址）")
                                  .arg(unasked));
    }
    next();
}

void ReadAll::finish() {
    transport_->close();
    restorePending();
    receivers_.finished(read_, failed_, clock_.nowUs() - startUs_);
}

QString ReadAll::FailureText(client::Failure failure) {
    using F = client::Failure;
    switch (failure) {
    case F::None:
        return {};
    case F::NotOpen:
        return QCoreApplication::translate("kt26::tools::ReadAll", "串口未打开");
    case F::WriteFailed:
        return QCoreApplication::translate("kt26::tools::ReadAll", "发送失败");
    case F::PortLost:
        return QCoreApplication::translate("kt26::tools::ReadAll", "串口已断开");
    case F::NoReply:
        return QCoreApplication::translate("kt26::tools::ReadAll", "无应答");
    case F::TooShort:
        return QCoreApplication::translate("kt26::tools::ReadAll", "应答不完整");
    case F::BadCrc:
        return QCoreApplication::translate("kt26::tools::ReadAll", "校验错误");
    case F::Exception:
        return QCoreApplication::translate("kt26::tools::ReadAll", "模块拒绝请求");
    case F::WrongStation:
        return QCoreApplication::translate("kt26::tools::ReadAll", "其他站地址应答");
    case F::WrongReply:
        return QCoreApplication::translate("kt26::tools::ReadAll", "应答与请求不符");
    case F::TwoReplies:
        return QCoreApplication::translate("kt26::tools::ReadAll", "收到两个不同的应答");
    case F::EchoMismatch:
        return QCoreApplication::translate("kt26::tools::ReadAll", "回显不符");
    case F::VerifyMismatch:
        return QCoreApplication::translate("kt26::tools::ReadAll", "读回值不符");
    case F::AutoSendUntold:
        return QCoreApplication::translate("kt26::tools::ReadAll",
                                           "模块正在自动发送，无法分辨此值与自动发送帧");
    case F::OutOfRange:
        return QCoreApplication::translate("kt26::tools::ReadAll", "数值超出范围");
    }
    return {};
}

} // namespace kt26::tools
