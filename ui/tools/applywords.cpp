// SPDX-License-Identifier: MIT
#include "ui/tools/applywords.h"

#include "ui/tools/commissionwords.h"
#include "ui/tools/readall.h"
#include "ui/tools/valuenames.h"

namespace kt26::tools {

namespace {

using commission::ApplyEnd;
using commission::ApplyFault;
using commission::ApplyPhase;
using commission::ApplyReport;
using commission::LineText;

// Puts the client's own failure text first and adds only the detail that belongs to that kind of
// failure.
QString failureText(const commission::RequestFault& f) {
    QString text = ReadAll::FailureText(f.failure);
    if (f.failure == client::Failure::Exception) {
        // The exception code is shown as two hexadecimal digits, so code 2 reads " (02)".
        text += QStringLiteral(" (%1)").arg(f.exceptionCode, 2, 16, QLatin1Char('0'));
    }
    // A mismatch with no value read back stays without the extra clause, as it would end in a
    // blank.
    if (f.failure == client::Failure::VerifyMismatch && !f.readBack.isEmpty()) {
        text += ApplyWords::tr(": 读回 %1").arg(f.readBack);
    }
    return text;
}

// Joined by the language's punctuation, a pair at a time, so that the translation carries
// the blank after it.
QString joinedBy(const QStringList& parts, bool list) {
    // value(0) gives an empty string for an empty list, where parts[0] would be out of range. The
    // loop then does not run.
    QString out = parts.value(0);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        // Both strings go in with one arg() call, so a percent sign inside the text joined so far
        // is not taken for a place marker.
        out = (list ? ApplyWords::tr("%1、%2") : ApplyWords::tr("%1；%2")).arg(out, parts[i]);
    }
    return out;
}

QString labels(const std::vector<const catalogue::Entry*>& entries) {
    QStringList names;
    for (const catalogue::Entry* e : entries) {
        names << ValueLabel(*e);
    }
    // An empty list is worded as 无, because the callers put the result after a colon.
    return names.isEmpty() ? ApplyWords::tr("无") : joinedBy(names, true);
}

// These phrases say when something happened and are put in front of the loss sentence by
// CommissionWords::lost, so each ends in 时 and stands without punctuation.
QString whileText(ApplyPhase phase) {
    switch (phase) {
    case ApplyPhase::Opening:
        return ApplyWords::tr("打开端口时");
    case ApplyPhase::Resetting:
        return ApplyWords::tr("复位通信参数时");
    case ApplyPhase::Reading:
        return ApplyWords::tr("读取模块时");
    case ApplyPhase::Writing:
        return ApplyWords::tr("写入时");
    case ApplyPhase::Restarting:
        return ApplyWords::tr("重启模块时");
    case ApplyPhase::Following:
        return ApplyWords::tr("重启后查找模块时");
    case ApplyPhase::ReadingBack:
        return ApplyWords::tr("读回每个值时");
    }
    return {};
}

// Which fields of the fault are read depends on its kind. The entry pointer is dereferenced
// without a check for WriteFailed, NotReadBack and ReadBackDiffers, so a fault of these kinds must
// carry one.
QString faultText(const ApplyReport& r, const ApplyFault& f) {
    using K = ApplyFault::Kind;
    switch (f.kind) {
    case K::RestartUnconfirmed:
        return ApplyWords::tr("重启未得到确认 (%1)").arg(failureText(f.request));
    case K::WriteFailed:
        return ApplyWords::tr("%1: %2").arg(ValueLabel(*f.entry), failureText(f.request));
    case K::NotOpened:
        // The markers are numbered by argument and not by place in the sentence: %1 is the port
        // and %2 the line, though the line comes first in the Chinese text.
        return ApplyWords::tr("无法以 %2 打开 %1").arg(r.port, LineText(f.settings.line));
    case K::NotTaken:
        // The first settings are those that were asked for, the second those at which the module
        // still answers.
        return ApplyWords::tr("模块重启后未采用 %1，仍在 %2 应答")
            .arg(ApplyWords::settings(r.target), ApplyWords::settings(f.settings));
    case K::AnotherModule:
        return ApplyWords::tr("现在应答的是另一个模块: 硬件 ID %1，不是 %2")
            .arg(commission::HardwareIdText(f.hardwareId),
                 r.hardwareId ? commission::HardwareIdText(*r.hardwareId) : QString());
    case K::NotReadBack:
        return ApplyWords::tr("%1: 未能读回").arg(ValueLabel(*f.entry));
    case K::ReadBackDiffers:
        return ApplyWords::tr("%1: 读回 %2，档案为 %3")
            .arg(ValueLabel(*f.entry), commission::ShownValue(*f.entry, f.found),
                 commission::ShownValue(*f.entry, f.wanted));
    case K::AnswersElsewhere:
        return ApplyWords::tr("模块在 %1 应答，不在 %2")
            .arg(ApplyWords::settings(f.settings), ApplyWords::settings(r.target));
    }
    return {};
}

// Tells what state the module was left in when the work stopped part way. It serves the lost port
// and the interruption, and its parts go from written values to the restart.
QStringList doneSoFar(const ApplyReport& r) {
    QStringList parts;
    // Nothing sent at all is worded apart from something sent but no value completed, which gives
    // "已写入: 无" or its read-back form.
    if (!r.sentAnything) {
        parts << ApplyWords::tr("未写入任何值");
    } else {
        parts << (r.verifyEach ? ApplyWords::tr("已写入并读回: %1") : ApplyWords::tr("已写入: %1"))
                     .arg(labels(r.written));
    }
    // The value in flight belongs to neither list, because the module may or may not have taken
    // it.
    if (r.beingWritten) {
        parts << ApplyWords::tr("正在写入，不知是否已生效: %1").arg(ValueLabel(*r.beingWritten));
    }
    if (!r.notWritten.empty()) {
        parts << ApplyWords::tr("未写入: %1").arg(labels(r.notWritten));
    }
    // At most one of the three restart texts is given, the most certain first: where the module
    // was found, then that a restart was sent, and last that written line settings still wait for
    // one.
    if (r.foundAfterRestart) {
        parts << ApplyWords::tr("模块重启后在 %1 应答")
                     .arg(ApplyWords::settings(*r.foundAfterRestart));
    } else if (r.restartSent) {
        parts << ApplyWords::tr("已发送重启命令，不知模块现在在何处应答");
    } else if (r.linesWaiting) {
        parts << ApplyWords::tr("未重启: 已写入的通信参数在下次重启后生效");
    }
    return parts;
}

QString joined(const QStringList& parts) {
    return joinedBy(parts, false);
}
} // namespace

QString ApplyWords::settings(const commission::ModuleSettings& s) {
    return tr("%1，站地址 %2").arg(LineText(s.line)).arg(s.station);
}

// Only Writing uses the step's entry and value, and it needs the entry to be set. Reading,
// Following and ReadingBack use the settings in step.at.
QString ApplyWords::step(const commission::ApplyStep& step) {
    switch (step.phase) {
    case ApplyPhase::Opening:
        return tr("打开端口");
    case ApplyPhase::Resetting:
        return tr("复位通信参数");
    case ApplyPhase::Reading:
        return tr("在 %1 读取模块").arg(settings(step.at));
    case ApplyPhase::Writing:
        return tr("写入 %1 = %2")
            .arg(ValueLabel(*step.entry), commission::ShownValue(*step.entry, step.value));
    case ApplyPhase::Restarting:
        return tr("重启模块");
    case ApplyPhase::Following:
        return tr("在 %1 查找模块").arg(settings(step.at));
    case ApplyPhase::ReadingBack:
        return tr("在 %1 读回每个值").arg(settings(step.at));
    }
    // Reached only for a value outside the cases above. The switch has no default, so a compiler
    // can warn when a phase is added without its text.
    return {};
}

QStringList ApplyWords::faults(const ApplyReport& r) {
    QStringList out;
    for (const ApplyFault& f : r.faults) {
        out << faultText(r, f);
    }
    return out;
}

// Each outcome begins with the word the certificate gives it ("未通过验证: "), which it takes
// off again when it words the record's line.
QString ApplyWords::message(const ApplyReport& r) {
    // Only the two Done texts use this. It stays empty when the report does not say where the
    // module answers now.
    const QString now = r.now ? settings(*r.now) : QString();
    switch (r.end) {
    case ApplyEnd::Done:
        // Done means that the work ran to its end, not that it succeeded: without verified, the
        // faults are listed as the reason.
        if (r.verified) {
            return tr("已应用并验证: 写入 %1 个值（共 %2 个）: %3，每个值读回均与档案一致；模块在 "
                      "%4 应答")
                .arg(r.written.size())
                .arg(r.profileValues)
                .arg(labels(r.written), now);
        }
        return tr("未通过验证: %1；模块在 %2 应答").arg(joined(faults(r)), now);
    case ApplyEnd::NotOpened:
        return tr("未应用: 无法以 %2 打开 %1%3；未发送任何内容")
            .arg(r.port, LineText(r.at.line),
                 r.portDetail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(r.portDetail));
    case ApplyEnd::ResetRefused:
        return tr("未应用: 模块拒绝复位通信参数 (%1)%2；未写入其他值，模块仍在 %3 应答")
            .arg(failureText(r.stopFault),
                 r.stopFault.failure == client::Failure::Exception
                     ? tr("，模块只在上电后 2 秒内接受复位")
                     : QString(),
                 settings(r.at));
    case ApplyEnd::NotReopened:
        return tr("未应用: 复位后无法以 %2 打开 %1").arg(r.port, LineText(r.at.line));
    case ApplyEnd::ReadFailed:
        // stopEntry must be set for this end, as it is dereferenced here.
        return tr("未应用: 在 %2 未能读取 %1: %3；未写入任何值")
            .arg(ValueLabel(*r.stopEntry), settings(r.at), failureText(r.stopFault));
    case ApplyEnd::LineFixed:
        // fixedLine follows 但 directly, so it has to read as the second half of the sentence.
        return tr("未应用: 模块重启后将以 %1 应答，但%2；未写入任何值")
            .arg(LineText(r.target.line), r.fixedLine);
    case ApplyEnd::Lost:
        // When the apply did not change the line, target and old settings are the same, and naming
        // both as new and old would give one place twice.
        return commission::SameSettings(r.target, r.answeredAt)
                   ? tr("未应用: 模块重启后在 %1 不再应答；重启前已写入: %2")
                         .arg(settings(r.target), labels(r.written))
                   : tr("未应用: 模块重启后既不在 %1（新）也不在 %2（旧）应答；重启前已写入: %3")
                         .arg(settings(r.target), settings(r.answeredAt), labels(r.written));
    case ApplyEnd::NoAnswer: {
        // The reasons are put in the order restart note, faults, then where the module no longer
        // answers, and are joined by the language's semicolon.
        QStringList why = faults(r);
        if (r.restartNote) {
            why.prepend(tr("重启未得到确认 (%1)").arg(failureText(*r.restartNote)));
        }
        why << tr("模块在 %1 不再应答").arg(settings(r.at));
        return tr("未应用: %1；已写入: %2").arg(joined(why), labels(r.written));
    }
    case ApplyEnd::BackNotOpened:
        // The same failure has two openings: once reading back has begun the values are written
        // and only the verification failed, before that the profile counts as not applied.
        return (r.readingBack ? tr("未通过验证: 无法以 %2 打开 %1")
                              : tr("未应用: 无法以 %2 打开 %1"))
            .arg(r.port, LineText(r.at.line));
    case ApplyEnd::PortLost:
        return (r.readingBack ? tr("未通过验证: %1；%2") : tr("未应用: %1；%2"))
            .arg(CommissionWords::lost(r.loss, whileText(r.phase)), joined(doneSoFar(r)));
    case ApplyEnd::Interrupted:
        return tr("已中断: %1").arg(joined(doneSoFar(r)));
    }
    return {};
}

} // namespace kt26::tools
