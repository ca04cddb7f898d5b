// SPDX-License-Identifier: MIT
#pragma once
// 模块 → 全部读取: every read button's request through the client, one after another as
// fast as the line allows, each reply decoded by the window's own protocol into the window's
// fields, so that every field shows what its read button would show. The sensor type comes
// first, so that the AD readings are scaled for the module's own sensor.

#include "client/engine.h"
#include "client/transport.h"
#include "protocol/panel.h"
#include "protocol/protocol.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace kt26::tools {

struct ReadAllReceivers {
    // A request on the wire, and a reply that the window's decoding accepted.
    std::function<void(const ByteFrame& frame)> sent;
    std::function<void(const ByteFrame& reply, const ReplyResult& result)> accepted;
    // A read that brought no value: the button and why, in words. An empty button: the
    // reads left out after a first request met silence.
    std::function<void(std::string_view button, const QString& why)> failed;
    // All done, or stopped because the port went away; the transport is closed.
    std::function<void(int read, int failed, std::int64_t elapsedUs)> finished;
};

class ReadAll final : public QObject {
    Q_OBJECT

public:
    // The read buttons in the order they are asked: sensor type first, then the window's.
    static const std::vector<std::string_view>& Buttons();

    // The protocol and panel are the window's and outlive this; the transport is this one's.
    ReadAll(std::unique_ptr<client::Transport> transport, Clock& clock, Protocol& protocol,
            Panel& panel, ReadAllReceivers receivers);
    ~ReadAll() override;

    // Opens the transport; false and the reason (error()) when it does not open, and then
    // nothing else happens. A transport that connects in the background (a network port)
    // starts the reads once connected, or finishes with every value failed.
    [[nodiscard]] bool start();
    PortError error() const { return transport_->error(); }

    // Words for a failure of the client: "无应答", "校验错误", ...
    static QString FailureText(client::Failure failure);

private:
    void begin();
    void next();
    void onResult(std::string_view button, const client::Result& result);
    void finish();
    void restorePending();

    std::unique_ptr<client::Transport> transport_;
    Clock& clock_;
    std::unique_ptr<client::Engine> engine_;
    Protocol& protocol_;
    Panel& panel_;
    ReadAllReceivers receivers_;
    std::size_t next_ = 0;
    int read_ = 0;
    int failed_ = 0;
    std::int64_t startUs_ = 0;
    std::optional<ReplyKind> pendingBefore_; // until the port is the window's again
    bool lost_ = false;
    std::unique_ptr<PendingCall> finishCall_;
};

} // namespace kt26::tools
