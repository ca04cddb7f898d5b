// SPDX-License-Identifier: MIT
#include "cli/portline.h"

#include "commission/linesettings.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace kt26::cli {

namespace {

// Reads the settings given for a port and lays them over the caller's own. Each row of LineFlags()
// pairs an option's names with a function that checks a value and stores it in a PortLine, or
// returns the message why not. TakeLineFlag finds the row and calls it; ReadPortsFile feeds it the
// words of each line and stops at the first refusal. A setting that was not given stays unset, so
// applyTo leaves the caller's value in place.
QString rateList() {
    QStringList rates;
    for (const qint32 r : commission::kSearchRates) {
        rates << QString::number(r);
    }
    return rates.join(QStringLiteral(", "));
}

} // namespace

void PortLine::applyTo(LineSettings& line, std::uint8_t& stationOut) const {
    line.rate = rate.value_or(line.rate);
    line.parity = parity.value_or(line.parity);
    line.stopBits = stopBits.value_or(line.stopBits);
    // A given station 0 still replaces the caller's, because value_or looks at whether a value is
    // present, not at whether it is zero.
    stationOut = station.value_or(stationOut);
}

void PortLine::applyTo(AdapterSettings& adapter) const {
    adapter.echo = echo.value_or(adapter.echo);
    // A switch can only add: a port without --rs485 keeps the mode if the adapter already has it,
    // whereas echo can be turned back off.
    adapter.rs485 = adapter.rs485 || rs485;
}

namespace {

std::optional<QString> takeRate(const QString& shown, const QString& value, PortLine& into) {
    bool ok = false;
    const int rate = value.toInt(&ok);
    // The test is PcCanUse but the rates in the message come from kSearchRates, so a change to one
    // needs a look at the other.
    if (!ok || !commission::PcCanUse(rate)) {
        return QStringLiteral("%1 %2: not a rate the port can use; allowed %3")
            .arg(shown, value, rateList());
    }
    into.rate = rate;
    return std::nullopt;
}

std::optional<QString> takeParity(const QString& shown, const QString& value, PortLine& into) {
    static const QStringList kNames{"none", "odd", "even"};
    const auto at = kNames.indexOf(value.toLower());
    if (at < 0) {
        return QStringLiteral("%1 %2: allowed none, odd, even").arg(shown, value);
    }
    // The index is the enum value: "even" is at 2 and becomes Parity(2). The names must therefore
    // stay in the order of Parity's enumerators.
    into.parity = static_cast<Parity>(at);
    return std::nullopt;
}

std::optional<QString> takeStop(const QString& shown, const QString& value, PortLine& into) {
    // Compared as text, so "1.5" and "01" are refused and the toInt below cannot fail.
    if (value != QLatin1String("1") && value != QLatin1String("2")) {
        return QStringLiteral("%1 %2: allowed 1, 2 (the PC side has no 1.5; a module at 1.5 "
                              "answers 2)")
            .arg(shown, value);
    }
    into.stopBits = value.toInt();
    return std::nullopt;
}

std::optional<QString> takeEcho(const QString& shown, const QString& value, PortLine& into) {
    const auto mode = EchoModeByName(value.toLower().toStdString());
    if (!mode) {
        return QStringLiteral("%1 %2: allowed on, off, auto").arg(shown, value);
    }
    into.echo = *mode;
    return std::nullopt;
}

std::optional<QString> takeRs485(const QString& shown, const QString& value, PortLine& into) {
    // Only the --rs485=on form brings a value here; it gives "--rs485=on: --rs485 takes no value".
    if (!value.isEmpty()) {
        return QStringLiteral("%1=%2: %1 takes no value").arg(shown, value);
    }
    into.rs485 = true;
    return std::nullopt;
}

std::optional<QString> takeStation(const QString& shown, const QString& value, PortLine& into) {
    bool ok = false;
    const int a = value.toInt(&ok);
    // The range is checked before the cast to eight bits, which would otherwise turn 256 into
    // station 0 and -1 into 255.
    if (!ok || a < 0 || a > 247) {
        return QStringLiteral("%1 %2: allowed 0 to 247").arg(shown, value);
    }
    into.station = static_cast<std::uint8_t>(a);
    return std::nullopt;
}

} // namespace

QString LineFlag::shown() const {
    const QString& first = names.front();
    return (first.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + first;
}

const std::vector<LineFlag>& LineFlags() {
    // Static, so the pointers FindLineFlag hands out stay valid for the rest of the run.
    static const std::vector<LineFlag> kFlags{
        {{"b", "baud"}, "RATE", "PC-side rate in bit/s (default 9600).", takeRate},
        {{"parity"}, "PARITY", "none, odd or even (default none).", takeParity},
        {{"stop"}, "BITS", "1 or 2 stop bits (default 1).", takeStop},
        {{"echo"},
         "MODE",
         "on, off or auto (default off): a two-wire RS-485 adapter gives back every request "
         "ahead of the reply; on takes that copy off, auto finds out by the first read. A write "
         "counts only when the module's own reply follows its echo.",
         takeEcho},
        {{"a", "address"},
         "N",
         "Station address 0-247; 0 reaches any one module (default 1).",
         takeStation},
        {{"rs485"},
         "",
         "Switch on the serial driver's RS-485 mode: RTS high while sending, low after (Linux "
         "drivers that offer it).",
         takeRs485},
    };
    return kFlags;
}

const LineFlag* FindLineFlag(const QString& flag) {
    for (const LineFlag& f : LineFlags()) {
        for (const QString& name : f.names) {
            // The dashes go by the name's length and the match is exact: "-b" and "--baud" are
            // found, "--b", "-baud" and "-b19200" are not.
            if (flag == (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name) {
                return &f;
            }
        }
    }
    return nullptr;
}

std::optional<QString> TakeLineFlag(const QString& flag, const QString& value, PortLine& into) {
    if (const LineFlag* f = FindLineFlag(flag)) {
        // The message gets the row's first name, so a bad "--baud 56000" is reported as "-b
        // 56000".
        return f->take(f->shown(), value, into);
    }
    // In the order of their names: -a, -b, --echo, --parity, --rs485, --stop.
    std::vector<const LineFlag*> flags;
    for (const LineFlag& f : LineFlags()) {
        flags.push_back(&f);
    }
    // Sorted by the name without its dashes, through pointers, so the shared table keeps its own
    // order.
    std::sort(flags.begin(), flags.end(), [](const LineFlag* x, const LineFlag* y) {
        return x->names.front() < y->names.front();
    });
    QStringList shown;
    for (const LineFlag* f : flags) {
        shown << f->shown();
    }
    // The last name is split off to follow the "and": "-a, -b, --echo, --parity, --rs485 and
    // --stop only".
    const QString last = shown.takeLast();
    return QStringLiteral("%1: a port's line takes %2 and %3 only")
        .arg(flag, shown.join(QStringLiteral(", ")), last);
}

PortsFile ReadPortsFile(const QString& path) {
    constexpr qsizetype kMaxPorts = 1000;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    PortsFile out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        out.error = QStringLiteral("--ports %1: %2").arg(path, file.errorString());
        return out;
    }
    int number = 0;
    while (!file.atEnd()) {
        // Counted before blank and comment lines are skipped, so a message gives the line as an
        // editor shows it.
        ++number;
        QString text = QString::fromUtf8(file.readLine());
        // A # cuts the line wherever it stands, even inside a word: "COM3#left" leaves "COM3".
        if (const auto hash = text.indexOf(QLatin1Char('#')); hash >= 0) {
            text.truncate(hash);
        }
        QStringList words = text.split(blanks, Qt::SkipEmptyParts);
        if (words.isEmpty()) {
            continue;
        }
        PortLine port;
        // The first word is taken as the port unchecked; whether it names one is not decided here.
        port.port = words.takeFirst();
        while (!words.isEmpty()) {
            QString flag = words.takeFirst();
            QString value;
            const LineFlag* known = FindLineFlag(flag);
            // The = form is tried before the switch, so "--rs485=on" keeps its value and is
            // refused later. "--parity=even" splits at 8 into "--parity" and "even"; a short
            // option is not split.
            if (const auto eq = flag.indexOf(QLatin1Char('='));
                flag.startsWith(QLatin1String("--")) && eq > 0) {
                value = flag.mid(eq + 1);
                flag.truncate(eq);
            } else if (known && known->isSwitch()) {
                // Takes no value: the next word is the next option.
            } else if (!words.isEmpty()) {
                // The next word is the value whatever it looks like: in "-a -b 19200" the station
                // is "-b", which takeStation refuses.
                value = words.takeFirst();
            } else {
                out.error = QStringLiteral("--ports %1 line %2: %3 wants a value")
                                .arg(path)
                                .arg(number)
                                .arg(flag);
                return out;
            }
            // A repeated option overwrites the earlier one, so "-b 9600 -b 19200" ends at 19200.
            // On a refusal the ports of earlier lines are still in the result, so error has to be
            // checked first.
            if (auto why = TakeLineFlag(flag, value, port)) {
                out.error =
                    QStringLiteral("--ports %1 line %2: %3").arg(path).arg(number).arg(*why);
                return out;
            }
        }
        out.ports.push_back(std::move(port));
    }
    // Both checks wait for the end of the file, so a fault in a line is reported ahead of too many
    // ports. A file of comments alone counts as an error.
    if (out.ports.empty()) {
        out.error = QStringLiteral("--ports %1: no ports in it").arg(path);
    } else if (qsizetype(out.ports.size()) > kMaxPorts) {
        out.error = QStringLiteral("--ports %1: more than %2 ports").arg(path).arg(kMaxPorts);
    }
    return out;
}

} // namespace kt26::cli
