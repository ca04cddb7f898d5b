// SPDX-License-Identifier: MIT
#include "commission/valuelabels.h"

#include <array>

namespace kt26::commission {

namespace {

// Maps catalogue entries to the names people read, in Chinese or English, and picks the language
// from the environment or from a word. Both label functions search one constant table by entry
// name and fall back to the catalogue key, so an entry without a row still gets a name. The
// `window` flag separates them: where it is false, only ValueLabel() uses the row's text.
struct Label {
    std::string_view name;
    const char* zh;
    const char* en;
    bool window; // the window's tables name it so too
};

// The names the window gives the values, in its two languages; the AD readings, which the
// window names by their catalogue keys, as the catalogue describes them.
constexpr std::array<Label, 17> kLabels{{
    {"temperature", "实时温度", "Live temperature", true},
    {"module_temperature", "模块温度", "Module temperature", true},
    {"station_address", "站地址", "Station address", true},
    {"baud_rate", "波特率", "Baud rate", true},
    {"stop_bits", "停止位", "Stop bits", true},
    {"parity", "校验", "Parity", true},
    {"sensor_type", "传感器类型", "Sensor type", true},
    {"offset", "偏移值", "Offset", true},
    {"upper_limit", "物理量上限", "Range high", true},
    {"lower_limit", "物理量下限", "Range low", true},
    {"auto_send_interval", "自动发送时间间隔", "Auto-send interval", true},
    {"auto_send_protocol", "自动发送协议", "Auto-send protocol", true},
    {"hardware_id", "ID", "ID", true},
    {"ch1_ad", "CH1 AD 值 (16 位)", "CH1 AD value (16-bit)", false},
    {"ch1_ad32", "CH1 AD 值 (32 位)", "CH1 AD value (32-bit)", false},
    {"ad_protocol1", "AD 值 (协议 1)", "AD value (protocol 1)", false},
    {"ad_protocol2", "AD 值 (协议 2)", "AD value (protocol 2)", false},
}};

// The result points into the constant table and stays valid for the whole run; null means the
// entry has no row, which callers must test.
const Label* labelOf(const catalogue::Entry& entry) {
    for (const Label& l : kLabels) {
        if (l.name == entry.name) {
            return &l;
        }
    }
    return nullptr;
}

QString keyOf(const catalogue::Entry& entry) {
    return QString::fromUtf8(entry.name.data(), qsizetype(entry.name.size()));
}

} // namespace

QString ValueLabel(const catalogue::Entry& entry, Language language) {
    const Label* l = labelOf(entry);
    return l ? QString::fromUtf8(language == Language::Chinese ? l->zh : l->en) : keyOf(entry);
}

QString WindowValueLabel(const catalogue::Entry& entry, Language language) {
    const Label* l = labelOf(entry);
    // For "ch1_ad" the flag is false, so this gives "ch1_ad" where ValueLabel() gives "CH1 AD
    // value (16-bit)" in English.
    return l && l->window ? ValueLabel(entry, language) : keyOf(entry);
}

Language LanguageOfLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString v = qEnvironmentVariable(name);
        // The first non-empty variable settles it, even when it is not Chinese: LC_ALL=C with
        // LANG=zh_CN.UTF-8 gives English.
        if (!v.isEmpty()) {
            return v.startsWith(QLatin1String("zh"), Qt::CaseInsensitive) ? Language::Chinese
                                                                          : Language::English;
        }
    }
    return Language::English;
}

// Compares the whole word, ignoring case: "ZH" is Chinese, but "zh_CN" gives none, unlike in
// LanguageOfLocale().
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
