// SPDX-License-Identifier: MIT
#include "ui/tools/valuenames.h"

#include <QCoreApplication>
#include <array>
#include <utility>

namespace kt26::tools {

QString ValueLabel(const catalogue::Entry& entry) {
    // Marked here, translated where shown.
    static constexpr std::array<std::pair<std::string_view, const char*>, 13> kLabels{{
        {"temperature", QT_TRANSLATE_NOOP("kt26::tools::ValueLabel", "实时温度")},
        {"module_temperature", QT_TRANSLATE_NOOP("kt26::tools::ValueLabel", "模块温度")},
        {"station_address", QT_TRANSLATE_NOOP("kt26::tools::ValueLabel", "站地址")},
        {"baud_rate", QT_TRANSLATE_NOOP("kt26::tools::ValueLabel", "波特率")},
        {"stop_bits", QT_TRANSLATE_NOOP("kt26::tools::ValueLabel", "停止位")},
        {"parity", QT_TRANSLATE_NOOP("kt26::tools::ValueLabel", "校验")},
        {"sensor_type", QT_TRANSLATE_NOOP("kt26::tools::ValueLabel", "传感器类型")},
        {"offset", QT_TRANSLATE_NOOP("kt26::tools::ValueLabel", "偏移值")},
        {"upper_limit", QT_TRANSLATE_NOOP("kt26::tools::ValueLabel", "物理量上限")},
        {"lower_limit", QT_TRANSLATE_NOOP("kt26::tools::ValueLabel", "物理量下限")},
        {"auto_send_interval", QT_TRANSLATE_NOOP("kt26::tools::ValueLabel", "自动发送时间间隔")},
        {"auto_send_protocol", QT_TRANSLATE_NOOP("kt26::tools::ValueLabel", "自动发送协议")},
        {"hardware_id", QT_TRANSLATE_NOOP("kt26::tools::ValueLabel", "ID")},
    }};
    for (const auto& [name, label] : kLabels) {
        if (name == entry.name) {
            return QCoreApplication::translate("kt26::tools::ValueLabel", label);
        }
    }
    return QString::fromUtf8(entry.name.data(), qsizetype(entry.name.size()));
}

} // namespace kt26::tools
