// SPDX-License-Identifier: MIT
#include "commission/valuelabels.h"

#include <array>

namespace kt26::commission {

namespace {

struct Label {
    std::string_view name;
    const char* zh;
    const char* en;
};

// The Chinese names are the window's own (ui/tools/valuenames.cpp), the English its
// translation's; the AD readings, which the window names by their catalogue keys, as the
// catalogue describes them.
constexpr std::array<Label, 17> kLabels{{
    {"temperature", "实时温度", "Live temperature"},
    {"module_temperature", "模块温度", "Module temperature"},
    {"station_address", "站地址", "Station address"},
    {"baud_rate", "波特率", "Baud rate"},
    {"stop_bits", "停止位", "Stop bits"},
    {"parity", "校验", "Parity"},
    {"sensor_type", "传感器类型", "Sensor type"},
    {"offset", "偏移值", "Offset"},
    {"upper_limit", "物理量上限", "Range high"},
    {"lower_limit", "物理量下限", "Range low"},
    {"auto_send_interval", "自动发送时间间隔", "Auto-send interval"},
    {"auto_send_protocol", "自动发送协议", "Auto-send protocol"},
    {"hardware_id", "ID", "ID"},
    {"ch1_ad", "CH1 AD 值 (16 位)", "CH1 AD value (16-bit)"},
    {"ch1_ad32", "CH1 AD 值 (32 位)", "CH1 AD value (32-bit)"},
    {"ad_protocol1", "AD 值 (协议 1)", "AD value (protocol 1)"},
    {"ad_protocol2", "AD 值 (协议 2)", "AD value (protocol 2)"},
}};

} // namespace

QString ValueLabel(const catalogue::Entry& entry, Language language) {
    for (const Label& l : kLabels) {
        if (l.name == entry.name) {
            return QString::fromUtf8(language == Language::Chinese ? l.zh : l.en);
        }
    }
    return QString::fromUtf8(entry.name.data(), qsizetype(entry.name.size()));
}

Language LanguageOfLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString v = qEnvironmentVariable(name);
        if (!v.isEmpty()) {
            return v.startsWith(QLatin1String("zh"), Qt::CaseInsensitive) ? Language::Chinese
                                                                          : Language::English;
        }
    }
    return Language::English;
}

std::optional<Language> LanguageOfWord(const QString& word) {
    if (word.compare(QLatin1String("zh"), Qt::CaseInsensitive) == 0) {
        return Language::Chinese;
    }
    if (word.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0) {
        return Language::English;
    }
    return std::nullopt;
}

} // namespace kt26::commission
