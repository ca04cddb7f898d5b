// SPDX-License-Identifier: MIT
#include "ui/main/porttexts.h"

#include "ui/main/texts.h"

#include <algorithm>

namespace kt26 {

namespace {

// Builds the monitor's lines for ports that fail to open, are lost or are refused, and the names
// and tooltips of the port lists. The message functions put the facts of a PortError into fixed
// slots, and fill() sets them into a translated pattern: %1 port name, %2 device, %3 group, %4
// rate, %5 detail, %6 what is there now, %7 holder. reasonPattern() picks the sentence giving the
// cause, so a new pattern must keep to these slot numbers. PortName() and PortNumberOf() convert
// between a number and a list entry, and share one prefix.
constexpr int kValues = 7;
using Values = QString[kValues];

// Fills %1 to %7 in one pass, so a path or message holding "%2" is left as it is.
QString fill(const char* pattern, const Values& values) {
    const QString in = text::Tr(pattern);
    QString out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QChar c = in[i];
        // The bound on i + 1 keeps a '%' at the very end from reading past the text. That one, and
        // a "%8" or "%0", is copied as it stands.
        if (c == QLatin1Char('%') && i + 1 < in.size() && in[i + 1] >= QLatin1Char('1') &&
            in[i + 1] <= QLatin1Char('0' + kValues)) {
            // "%3" gives '3' - '1' = 2, the third value. A slot the caller left empty or out of
            // its initializer is an empty string, so its placeholder vanishes.
            out += values[in[i + 1].unicode() - '1'];
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

const char* reasonPattern(OpenStatus status, const PortError& error) {
    using Kind = PortError::Kind;
    // The rate is tested first, so whatever the PortError holds cannot decide the reason here.
    if (status == OpenStatus::UnknownRate) {
        return text::kWhyRate;
    }
    switch (error.kind) {
    case Kind::NoPermission:
        return error.group.isEmpty() ? text::kWhyNoPermissionNoGroup : text::kWhyNoPermission;
    case Kind::InUse:
        return error.holder > 0 ? text::kWhyInUseBy : text::kWhyInUse;
    case Kind::NoSuchDevice:
    case Kind::Lost:
        return text::kWhyNoDevice;
    case Kind::UnsupportedSetting:
        return error.rs485Refused ? text::kWhyNoRs485 : text::kWhySetting;
    case Kind::NotSerial:
        return text::kWhyNotSerial;
    // These kinds have no sentence of their own here and use the system's detail, if there is one.
    case Kind::Moved:
    case Kind::Unreachable:
    case Kind::Other:
    case Kind::None:
        break;
    }
    return error.detail.isEmpty() ? text::kWhyUnknown : text::kWhyOther;
}

QString nowText(const PortError& error) {
    if (error.now.isEmpty()) {
        return text::Tr(text::kNothingNow);
    }
    if (error.now == error.device) {
        const Values values = {{}, error.now, {}, {}, {}, {}};
        return fill(text::kSameNameOtherDevice, values);
    }
    return error.now;
}

} // namespace

QString PortName(int port) {
    return QString::fromUtf8(text::kPortPrefix) + QString::number(port);
}

int PortNumberOf(const QString& entry) {
    const QString prefix = QString::fromUtf8(text::kPortPrefix);
    if (!entry.startsWith(prefix)) {
        return 0;
    }
    const QString digits = entry.mid(prefix.size());
    bool ok = false;
    const int port = digits.toInt(&ok);
    // toInt() alone would also take a sign or surrounding spaces, as in "COM+3" or "COM 3". A
    // number too large for int clears ok, so it gives 0 too.
    const bool onlyDigits =
        !digits.isEmpty() &&
        std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return ok && onlyDigits && port > 0 ? port : 0;
}

QString OpenFailureText(int port, std::int32_t rate, OpenStatus status, const PortError& error) {
    const QString device = error.device.isEmpty() ? PortName(port) : error.device;
    if (status != OpenStatus::UnknownRate && error.kind == PortError::Kind::Moved) {
        const QString listed = error.device.isEmpty() ? text::Tr(text::kNothingNow) : error.device;
        // nowText() may itself be a filled pattern. It goes in as a value, which fill() does not
        // scan again.
        const Values values = {PortName(port), listed, {}, {}, {}, nowText(error)};
        return fill(text::kPortMoved, values);
    }
    if (status != OpenStatus::UnknownRate && error.kind == PortError::Kind::NoPermission &&
        !error.advice.isEmpty()) {
        const Values values = {PortName(port), device, {}, {}, {}, {}};
        // The advice takes the place of the reason and is appended after filling, so a '%' in it
        // stays untouched.
        return fill(text::kOpenFailed, values) + error.advice;
    }
    const Values values = {PortName(port),
                           device,
                           error.group,
                           QString::number(rate),
                           error.detail,
                           error.now,
                           QString::number(error.holder)};
    QString line = fill(text::kOpenFailed, values) + fill(reasonPattern(status, error), values);
    // The system's words add nothing to "不是串口设备" but English ("Is a directory").
    const bool detailShown =
        reasonPattern(status, error) == text::kWhyOther || error.kind == PortError::Kind::NotSerial;
    if (status != OpenStatus::UnknownRate && !detailShown && !error.detail.isEmpty()) {
        line += fill(text::kDetailSuffix, values);
    }
    return line;
}

QString PortLostText(int port, const PortError& error) {
    const Values values = {PortName(port), error.device, error.group, {}, error.detail, {}};
    QString line = fill(text::kPortLost, values);
    if (!error.detail.isEmpty()) {
        line += fill(text::kDetailSuffix, values);
    }
    return line;
}

QString PortRefusedText(int port, const PortError& error) {
    const Values values = {PortName(port),
                           error.device,
                           error.group,
                           {},
                           error.detail,
                           {},
                           QString::number(error.holder)};
    const QString head = fill(text::kPortRefused, values);
    if (!error.advice.isEmpty()) {
        return head + error.advice;
    }
    // LibraryFailed makes the choice rest on the error's kind alone, since no rate is at issue and
    // %4 is empty.
    return head + fill(reasonPattern(OpenStatus::LibraryFailed, error), values);
}

QString PortTooltip(const PortDescription& description) {
    if (description.description.isEmpty()) {
        return description.device;
    }
    // The link's own descriptions ("虚拟模块", a network address's kind) are marked in the context
    // "PortDescription"; a system's description ("USB-Serial Controller") has none and stays.
    const QString words = QCoreApplication::translate("PortDescription",
                                                      description.description.toUtf8().constData());
    if (description.device.isEmpty()) {
        return words;
    }
    return description.device + QStringLiteral(" (") + words + QLatin1Char(')');
}

} // namespace kt26
