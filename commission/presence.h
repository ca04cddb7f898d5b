// SPDX-License-Identifier: MIT
#pragma once
// Watching a port for modules coming and going, for a bench line of modules commissioned one
// after another: unplug one, plug the next. Behind a network server the connection often ends
// with the module (the server closes it when its line goes); it is made again for the next
// one, and again after each try that fails, until a module answers or the watch is stopped.

#include "commission/connection.h"

#include <QObject>
#include <memory>
#include <optional>

namespace kt26::commission {

class Presence : public QObject {
    Q_OBJECT

public:
    static constexpr std::int64_t kPollPauseUs = 300'000;
    static constexpr int kMissesForGone = 2;

    // The connection outlives the watcher.
    explicit Presence(Connection& connection, QObject* parent = nullptr);
    ~Presence() override;

    // gone() once the module at `at` has not answered twice running, or its port is gone.
    void waitGone(const ModuleSettings& at);
    // arrived() once a module answers at `at` whose hardware ID is not `previous`.
    void waitNew(const ModuleSettings& at, std::optional<std::uint16_t> previous);
    void stop();

signals:
    void gone();
    void arrived(std::uint16_t hardwareId);
    // A network connection has gone and is being made again: `loss` says which and why. Once
    // per connection lost, not for each try that fails after it.
    void connectionLost(const kt26::commission::PortLoss& loss);

private:
    void poll();
    void onAnswer(std::optional<std::uint16_t> id);

    Connection& connection_;
    ModuleSettings at_;
    bool waitingForGone_ = false;
    std::optional<std::uint16_t> previous_;
    int misses_ = 0;
    bool lostSaid_ = false;
    std::uint64_t generation_ = 0;
    std::unique_ptr<PendingCall> next_;
};

} // namespace kt26::commission
