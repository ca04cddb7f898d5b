// SPDX-License-Identifier: MIT
#include "port/networkaddress.h"

#include <QRegularExpression>

namespace kt26 {

namespace {

// Parses the text of a network port's address into its parts and writes such an address out again.
// ParseNetworkAddress trims the text, cuts off the scheme, then the query, and splits what is left
// into host and port; the first check that fails ends the parse with an error that quotes the
// whole text. ParseQuery comes last because it needs the kind already found and fills in the unit.
const QString kSeparator = QStringLiteral("://");
constexpr int kMaxPort = 65535;
constexpr int kMaxUnit = 255;
constexpr qsizetype kMaxHostLength = 253;

struct Scheme {
    const char* name;
    NetworkAddress::Kind kind;
};
// Read in both directions: the parser looks a kind up by name, SchemeName a name by kind. The
// names must be lower case, as the typed scheme is lowered before it is compared.
constexpr Scheme kSchemes[] = {
    {"tcp", NetworkAddress::Kind::RawTcp},
    {"rfc2217", NetworkAddress::Kind::Rfc2217},
    {"modbus-tcp", NetworkAddress::Kind::ModbusTcp},
};

QString SchemeName(NetworkAddress::Kind kind) {
    for (const Scheme& s : kSchemes) {
        if (s.kind == kind) {
            return QString::fromLatin1(s.name);
        }
    }
    return {};
}

AddressError Fail(AddressError::Kind kind, const QString& text, const QString& cause) {
    // An empty text is shown as a pair of quotes, so the message does not begin with a bare colon.
    return {kind, (text.isEmpty() ? QStringLiteral("\"\"") : text) + QStringLiteral(": ") + cause};
}

bool AllDigits(const QString& s) {
    // Checked before toInt, which would also take a sign: "+5" is refused here.
    return !s.isEmpty() &&
           std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Host names of letters, digits, dots, hyphens and underscores; IPv6 between brackets.
bool GoodHost(const QString& host, bool bracketed) {
    // The first and last characters cannot be a dot or a hyphen, so "-gw" and "gw." are refused,
    // while a single letter passes.
    static const QRegularExpression name(
        QStringLiteral("^[A-Za-z0-9_]([A-Za-z0-9_.-]*[A-Za-z0-9_])?$"));
    // The optional part after "%" is an IPv6 zone, as in fe80::1%eth0.
    static const QRegularExpression v6(QStringLiteral("^[0-9A-Fa-f:.]+(%[A-Za-z0-9_.-]+)?$"));
    if (host.size() > kMaxHostLength) {
        return false;
    }
    return bracketed ? host.contains(u':') && v6.match(host).hasMatch()
                     : name.match(host).hasMatch();
}

// An empty result means success. out.kind must be set before the call, since it decides whether
// parameters are taken.
std::optional<AddressError> ParseQuery(const QString& query, const QString& text,
                                       NetworkAddress& out) {
    if (query.isEmpty()) {
        return std::nullopt;
    }
    if (out.kind != NetworkAddress::Kind::ModbusTcp) {
        return Fail(AddressError::Kind::BadParameter, text,
                    QStringLiteral("%1:// takes no parameters").arg(SchemeName(out.kind)));
    }
    // Empty items are kept by the split, so "unit=3&" fails on its second item as an unknown
    // parameter.
    for (const QString& item : query.split(u'&')) {
        const qsizetype eq = item.indexOf(u'=');
        // Without "=" eq is -1 and left(-1) gives the whole item, so a bare "unit" has the right
        // key and an empty value, which the range check then refuses.
        const QString key = item.left(eq);
        const QString value = eq < 0 ? QString() : item.mid(eq + 1);
        if (key != QStringLiteral("unit")) {
            return Fail(AddressError::Kind::BadParameter, text,
                        QStringLiteral("unknown parameter \"%1\"; only unit=N is taken").arg(key));
        }
        if (out.unit) {
            return Fail(AddressError::Kind::BadParameter, text,
                        QStringLiteral("unit is given twice"));
        }
        // The length is limited before the conversion: "007" is taken as 7, "256" is out of range
        // and "0001" is too long.
        if (!AllDigits(value) || value.size() > 3 || value.toInt() > kMaxUnit) {
            return Fail(AddressError::Kind::UnitOutOfRange, text,
                        QStringLiteral("unit \"%1\" is not a number from 0 to 255").arg(value));
        }
        out.unit = static_cast<std::uint8_t>(value.toInt());
    }
    return std::nullopt;
}

} // namespace

QString NetworkAddress::text() const {
    // The host is stored without brackets; a colon in it marks IPv6, which needs them back for the
    // text to parse again.
    const QString shownHost = host.contains(u':') ? u'[' + host + u']' : host;
    QString t = SchemeName(kind) + kSeparator + shownHost + u':' + QString::number(port);
    if (unit) {
        t += QStringLiteral("?unit=") + QString::number(*unit);
    }
    return t;
}

bool LooksLikeNetworkAddress(const QString& text) {
    return text.trimmed().contains(kSeparator);
}

std::variant<NetworkAddress, AddressError> ParseNetworkAddress(const QString& input) {
    const QString text = input.trimmed();
    const qsizetype sep = text.indexOf(kSeparator);
    // Covers both a missing separator (-1) and an empty scheme, as in "://gw:502" (0).
    if (sep <= 0) {
        return Fail(AddressError::Kind::NotAnAddress, text,
                    QStringLiteral("not a network address; write tcp://HOST:PORT, "
                                   "rfc2217://HOST:PORT or modbus-tcp://HOST:PORT?unit=N"));
    }
    NetworkAddress out;
    const QString scheme = text.left(sep).toLower();
    const auto known = std::find_if(std::begin(kSchemes), std::end(kSchemes), [&](const Scheme& s) {
        return scheme == QLatin1String(s.name);
    });
    if (known == std::end(kSchemes)) {
        return Fail(AddressError::Kind::UnknownScheme, text,
                    QStringLiteral("unknown scheme \"%1\"; use tcp, rfc2217 or modbus-tcp")
                        .arg(text.left(sep)));
    }
    out.kind = known->kind;
    QString rest = text.mid(sep + kSeparator.size());
    const qsizetype q = rest.indexOf(u'?');
    const QString query = q < 0 ? QString() : rest.mid(q + 1);
    // A lone "?" is refused here, so an empty query reaching ParseQuery means that there was no
    // "?" at all.
    if (q >= 0 && query.isEmpty()) {
        return Fail(AddressError::Kind::BadParameter, text,
                    QStringLiteral("empty parameters after \"?\""));
    }
    rest = rest.left(q < 0 ? rest.size() : q);
    // Tested before the split at the colon; otherwise "user:pw@gw:502" would leave a host with a
    // colon and be reported as an IPv6 address without brackets.
    if (rest.contains(u'@')) {
        return Fail(AddressError::Kind::Credentials, text,
                    QStringLiteral("user names and passwords are not taken in an address"));
    }
    if (rest.contains(u'/') || rest.contains(u'#')) {
        return Fail(AddressError::Kind::TrailingText, text,
                    QStringLiteral("nothing may follow the port but ?unit=N"));
    }
    QString host;
    QString portText;
    bool bracketed = false;
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0) {
            return Fail(AddressError::Kind::BadHost, text, QStringLiteral("\"[\" without \"]\""));
        }
        // "[::1]:502" has its "]" at 4, so three characters from 1 give "::1" and the rest is
        // ":502".
        host = rest.mid(1, close - 1);
        bracketed = true;
        const QString after = rest.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(u':')) {
            return Fail(AddressError::Kind::BadHost, text, QStringLiteral("text after \"]\""));
        }
        portText = after.isEmpty() ? QString() : after.mid(1);
        if (after.isEmpty()) {
            return Fail(AddressError::Kind::MissingPort, text,
                        QStringLiteral("no port; write HOST:PORT"));
        }
    } else {
        // The last colon is taken, so "fe80::1:502" leaves the host "fe80::1", whose own colons
        // then bring the advice to use brackets.
        const qsizetype colon = rest.lastIndexOf(u':');
        if (colon < 0) {
            return Fail(rest.isEmpty() ? AddressError::Kind::MissingHost
                                       : AddressError::Kind::MissingPort,
                        text,
                        rest.isEmpty() ? QStringLiteral("no host")
                                       : QStringLiteral("no port; write HOST:PORT"));
        }
        host = rest.left(colon);
        portText = rest.mid(colon + 1);
        if (host.contains(u':')) {
            return Fail(AddressError::Kind::BadHost, text,
                        QStringLiteral("an IPv6 address goes in brackets: [%1]").arg(host));
        }
    }
    if (host.isEmpty()) {
        return Fail(AddressError::Kind::MissingHost, text, QStringLiteral("no host"));
    }
    if (!GoodHost(host, bracketed)) {
        return Fail(AddressError::Kind::BadHost, text,
                    QStringLiteral("\"%1\" is not a host name or address").arg(host));
    }
    if (portText.isEmpty()) {
        return Fail(AddressError::Kind::MissingPort, text,
                    QStringLiteral("no port; write HOST:PORT"));
    }
    // Five digits at most keep toInt from overflowing; 0 and 65536 are still caught by the range.
    if (!AllDigits(portText) || portText.size() > 5 || portText.toInt() < 1 ||
        portText.toInt() > kMaxPort) {
        return Fail(AddressError::Kind::BadPort, text,
                    QStringLiteral("port \"%1\" is not a number from 1 to 65535").arg(portText));
    }
    out.host = host;
    out.port = static_cast<std::uint16_t>(portText.toInt());
    if (auto bad = ParseQuery(query, text, out)) {
        return *bad;
    }
    return out;
}

} // namespace kt26
