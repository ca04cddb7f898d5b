// SPDX-License-Identifier: MIT
#pragma once
// Helpers shared by the protocol tests: frames from hex with a CRC computed here (not by the
// codec under test), and a panel whose fields hold visible old values.

#include "codec/frame.h"
#include "testing/memorypanel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace kt26::test {

// Modbus RTU CRC-16, written out independently of the codec: seed 0xFFFF, reflected
// polynomial 0xA001, low byte sent first.
inline std::uint16_t modbusCrc(const ByteFrame& bytes) {
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t byte : bytes) {
        for (int bit = 0; bit < 8; ++bit) {
            const bool carry = ((crc ^ byte) & 1U) != 0;
            crc = static_cast<std::uint16_t>(crc >> 1);
            byte = static_cast<std::uint8_t>(byte >> 1);
            if (carry) {
                crc ^= 0xA001;
            }
        }
    }
    return crc;
}

inline ByteFrame bytesOf(const QString& hex) {
    const QByteArray raw = QByteArray::fromHex(hex.toLatin1());
    return ByteFrame(raw.begin(), raw.end());
}

// "01 03 02 00 FD" plus its CRC.
inline ByteFrame withCrc(const QString& hex) {
    ByteFrame f = bytesOf(hex);
    const std::uint16_t crc = modbusCrc(f);
    f.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    f.push_back(static_cast<std::uint8_t>(crc >> 8));
    return f;
}

// Every text "old" and every list at entry 1, so a blanked field or a cleared or kept
// selection shows; the station address is 1.
inline void fillWithOldValues(MemoryPanel& panel) {
    for (const auto& [name, text] : panel.controls().texts) {
        panel.setText(name, name == "Slaveaddr" ? "1" : "old");
    }
    for (const auto& [name, list] : panel.controls().lists) {
        panel.setListIndex(name, 1);
    }
}

// "name=value": a text, a list index or a fill colour, by the kind of control `name` is.
inline void apply(MemoryPanel::Controls& c, const QStringList& changes) {
    for (const QString& change : changes) {
        const auto at = change.indexOf('=');
        const std::string name = change.left(at).toStdString();
        const QString value = change.mid(at + 1);
        if (auto it = c.lists.find(name); it != c.lists.end()) {
            it->second.index = value.toInt();
        } else if (auto fill = c.fills.find(name); fill != c.fills.end()) {
            fill->second = value.toUInt(nullptr, 0);
        } else if (auto box = c.checks.find(name); box != c.checks.end()) {
            box->second = value == "true";
        } else {
            c.texts.at(name) = value.toStdString();
        }
    }
}

inline void apply(MemoryPanel& panel, const QStringList& changes) {
    MemoryPanel::Controls c = panel.controls();
    apply(c, changes);
    for (const auto& [name, text] : c.texts) {
        panel.setText(name, text);
    }
    for (const auto& [name, list] : c.lists) {
        panel.setListIndex(name, list.index);
    }
    for (const auto& [name, on] : c.checks) {
        panel.setChecked(name, on);
    }
    for (const auto& [name, colour] : c.fills) {
        panel.setFillColour(name, colour);
    }
}

// Controls compared field by field, so a failure names the control that differs.
inline QString diff(const MemoryPanel::Controls& got, const MemoryPanel::Controls& want) {
    QStringList out;
    for (const auto& [name, text] : want.texts) {
        if (got.texts.at(name) != text) {
            out << QString("%1: '%2' want '%3'")
                       .arg(QString::fromStdString(name),
                            QString::fromStdString(got.texts.at(name)),
                            QString::fromStdString(text));
        }
    }
    for (const auto& [name, list] : want.lists) {
        if (got.lists.at(name) != list) {
            out << QString("%1: entry %2 want %3")
                       .arg(QString::fromStdString(name))
                       .arg(got.lists.at(name).index)
                       .arg(list.index);
        }
    }
    for (const auto& [name, on] : want.checks) {
        if (got.checks.at(name) != on) {
            out << QString("%1: checked %2")
                       .arg(QString::fromStdString(name))
                       .arg(got.checks.at(name));
        }
    }
    for (const auto& [name, colour] : want.fills) {
        if (got.fills.at(name) != colour) {
            out << QString("%1: colour %2 want %3")
                       .arg(QString::fromStdString(name))
                       .arg(got.fills.at(name), 0, 16)
                       .arg(colour, 0, 16);
        }
    }
    return out.join("; ");
}

} // namespace kt26::test
