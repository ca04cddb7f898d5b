// SPDX-License-Identifier: MIT
#include "ui/main/sessionlog.h"

#include "codec/frame.h"
#include "toolkit/ownfiles.h"
#include "ui/main/texts.h"

#include <QDir>
#include <QStandardPaths>
#include <algorithm>

namespace kt26 {

namespace {

const char* wordOf(Traffic what) {
    switch (what) {
    case Traffic::Sent:
        return text::kLogSent;
    case Traffic::SendFailed:
        return text::kLogSendFailed;
    case Traffic::Received:
        return text::kLogReceived;
    case Traffic::Refused:
        return text::kLogRefused;
    case Traffic::BadCrc:
        return text::kLogBadCrc;
    case Traffic::NoReply:
        return text::kLogNoReply;
    }
    return "";
}

} // namespace

QString SessionLog::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/kt26tool/logs");
}

SessionLog::SessionLog(QString folder) : folder_(std::move(folder)) {}

bool SessionLog::start() {
    if (!toolkit::MakeFolders(folder_)) {
        error_ = text::Tr(text::kLogNoFolder).arg(folder_);
        return false;
    }
    error_.clear();
    running_ = true;
    return true;
}

void SessionLog::stop() {
    running_ = false;
    file_.close();
    day_ = {};
}

QString SessionLog::fileFor(const QDate& day) const {
    return folder_ + QStringLiteral("/kt26tool-") + day.toString(Qt::ISODate) +
           QStringLiteral(".log");
}

QString SessionLog::lineOf(const QDateTime& when, const TrafficEntry& entry) {
    const QChar tab(QLatin1Char('\t'));
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + tab + QStringLiteral("COM") +
           QString::number(entry.port) + tab + QString::fromUtf8(wordOf(entry.what)) + tab +
           QString::fromStdString(GetHEXString(entry.bytes)) + tab + entry.detail +
           QLatin1Char('\n');
}

// A write that a kill from outside (SIGKILL, the system out of memory) stops between two pages
// is cut short; the program's own crash cannot fall inside the one write of a line. So a torn
// last line can only be a killed run's, and it goes before the next line is added.
void SessionLog::cutTornLine(const QString& path) {
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadWrite)) {
        return;
    }
    const qint64 size = file.size();
    if (size == 0 || !file.seek(size - 1) || file.read(1) == "\n") {
        return;
    }
    constexpr qint64 kChunk = 4096;
    qint64 end = size;
    while (end > 0) {
        const qint64 from = std::max<qint64>(0, end - kChunk);
        file.seek(from);
        const QByteArray chunk = file.read(end - from);
        const qsizetype lastBreak = chunk.lastIndexOf('\n');
        if (lastBreak >= 0) {
            file.resize(from + lastBreak + 1);
            return;
        }
        end = from;
    }
    file.resize(0);
}

// A new day opens a new file; the old one is closed as the first line of the day is written.
bool SessionLog::openFor(const QDate& day) {
    if (file_.isOpen() && day == day_) {
        return true;
    }
    file_.close();
    file_.setFileName(fileFor(day));
    cutTornLine(file_.fileName());
    // Unbuffered: each write() below is one write call of the system, done when it returns.
    if (!toolkit::OpenOwnFile(file_,
                              QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        error_ = text::Tr(text::kLogNotWritten).arg(file_.fileName(), file_.errorString());
        return false;
    }
    day_ = day;
    return true;
}

bool SessionLog::append(const QDateTime& when, const TrafficEntry& entry) {
    if (!running_) {
        return true;
    }
    if (!openFor(when.date())) {
        return false;
    }
    const QByteArray line = lineOf(when, entry).toUtf8();
    if (file_.write(line) != line.size()) {
        error_ = text::Tr(text::kLogNotWritten).arg(file_.fileName(), file_.errorString());
        file_.close();
        return false;
    }
    return true;
}

} // namespace kt26
