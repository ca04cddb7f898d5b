// SPDX-License-Identifier: MIT
#pragma once
// The link's log category "kt26.link": its debug messages trace every frame written and every
// read that got bytes (the network ports' "kt26.link.network" is in port/networkport.cpp).
// Debug is off unless QT_LOGGING_RULES turns it on ("kt26.link.debug=true").

#include <QByteArray>
#include <QLoggingCategory>
#include <cstddef>
#include <cstdint>

namespace kt26 {

Q_DECLARE_LOGGING_CATEGORY(lcLink)

// "01 03 00 0A": bytes as the monitor shows them, for log lines.
QByteArray HexForLog(const std::uint8_t* bytes, std::size_t count);

} // namespace kt26
