// SPDX-License-Identifier: MIT
#pragma once
// The session log: every frame sent and received, with its time and outcome, appended to one
// file a day under $XDG_DATA_HOME/kt26tool/logs/. Each line reaches the file in one write
// call on an unbuffered file, so a crash of the program leaves whole lines only and nothing
// waits in memory; a line torn by a kill from outside is cut when the file is next opened.

#include <QDateTime>
#include <QFile>
#include <QString>
#include <cstdint>
#include <vector>

namespace kt26 {

// What happened to a frame; the log's third column.
enum class Traffic {
    Sent,       // written whole
    SendFailed, // the port did not write the whole frame
    Received,   // passed its CRC
    Refused,    // passed its CRC and is an exception reply; the detail names the code
    BadCrc,     // framed by the link, failed its CRC
    NoReply,    // nothing announced within the wait; no bytes, the detail gives the wait
};

struct TrafficEntry {
    Traffic what = Traffic::Sent;
    int port = 0;                    // COM number
    std::vector<std::uint8_t> bytes; // the frame, empty for NoReply
    QString detail;                  // the outcome in words, may be empty
};

class SessionLog {
public:
    // $XDG_DATA_HOME/kt26tool/logs, or ~/.local/share/kt26tool/logs.
    static QString defaultFolder();

    explicit SessionLog(QString folder = defaultFolder());
    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    // Makes the folder; false, with the reason in error(), when it cannot.
    [[nodiscard]] bool start();
    void stop();
    bool running() const { return running_; }
    const QString& folder() const { return folder_; }
    // The file of a day: <folder>/kt26tool-2026-12-31.log.
    QString fileFor(const QDate& day) const;
    const QString& error() const { return error_; }

    // One line, tab-separated: "2026-12-31 11:05:23.456", "COM3", the outcome word, the hex
    // of the frame, the detail. False, with error(), when the file did not take it whole.
    [[nodiscard]] bool append(const QDateTime& when, const TrafficEntry& entry);
    // The line as append() writes it, line break included.
    static QString lineOf(const QDateTime& when, const TrafficEntry& entry);

private:
    bool openFor(const QDate& day);
    static void cutTornLine(const QString& path);

    QString folder_;
    QFile file_;
    QDate day_;
    bool running_ = false;
    QString error_;
};

} // namespace kt26
