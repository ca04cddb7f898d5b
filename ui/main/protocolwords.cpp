// SPDX-License-Identifier: MIT
#include "ui/main/protocolwords.h"

#include "protocol/protocoltexts.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>

namespace kt26 {

namespace {

constexpr char kContext[] = "ProtocolTexts";

struct Word {
    std::string_view protocol; // the protocol's constant
    const char* marked;        // the same text, marked for translation
};

namespace P = ProtocolTexts;

// The marked copies must be the protocol's texts to the byte: the check below fails the build
// when one of them changes without the other.
constexpr std::array kWords{
    Word{P::kSelectFirst, QT_TRANSLATE_NOOP("ProtocolTexts", "请先选择\r\n")},
    Word{P::kResetDone, QT_TRANSLATE_NOOP("ProtocolTexts", "复位成功")},
    Word{P::kError, QT_TRANSLATE_NOOP("ProtocolTexts", "错误")},
    Word{P::kOpenCircuit, QT_TRANSLATE_NOOP("ProtocolTexts", "开路")},
    Word{P::kShortCircuit, QT_TRANSLATE_NOOP("ProtocolTexts", "短路")},
    Word{P::kWantInteger32,
         QT_TRANSLATE_NOOP("ProtocolTexts", "请输入一个整数 (-2147483648 到 2147483647)")},
    Word{P::kWantTenths16, QT_TRANSLATE_NOOP("ProtocolTexts", "请输入一个数 (-3276.8 到 3276.7)")},
    Word{P::kFieldStation, QT_TRANSLATE_NOOP("ProtocolTexts", "通迅地址")},
    Word{P::kFieldAddress, QT_TRANSLATE_NOOP("ProtocolTexts", "站地址设置")},
    Word{P::kFieldOffset, QT_TRANSLATE_NOOP("ProtocolTexts", "偏移值设置(-12.8-12.7)")},
    Word{P::kFieldInterval, QT_TRANSLATE_NOOP("ProtocolTexts", "自动发送时间间隔（0.1S）")},
    Word{P::kFieldUpper, QT_TRANSLATE_NOOP("ProtocolTexts", "物理量设置 上限")},
    Word{P::kFieldLower, QT_TRANSLATE_NOOP("ProtocolTexts", "物理量设置 下限")},
    Word{P::kRefused, QT_TRANSLATE_NOOP("ProtocolTexts", "模块拒绝请求")},
    Word{P::kCodeWord, QT_TRANSLATE_NOOP("ProtocolTexts", "异常码")},
    Word{P::kIllegalFunction, QT_TRANSLATE_NOOP("ProtocolTexts", "非法功能码")},
    Word{P::kIllegalAddress, QT_TRANSLATE_NOOP("ProtocolTexts", "非法数据地址")},
    Word{P::kIllegalValue, QT_TRANSLATE_NOOP("ProtocolTexts", "非法数据值")},
    Word{P::kDeviceFailure, QT_TRANSLATE_NOOP("ProtocolTexts", "设备故障")},
    Word{P::kKeyInSettings, QT_TRANSLATE_NOOP("ProtocolTexts", "设置中 [")},
    Word{P::kKeyValue, QT_TRANSLATE_NOOP("ProtocolTexts", " 的值 \"")},
    Word{P::kKeyUnusable,
         QT_TRANSLATE_NOOP(
             "ProtocolTexts",
             "\" 不能用: 只能是 0 到 65535 的十进制数, 或 0x 后跟 1 到 4 位十六进制数字 "
             "(例如 0x55AA)。命令没有发送")},
};

consteval bool marksMatch() {
    return std::all_of(kWords.begin(), kWords.end(),
                       [](const Word& w) { return w.protocol == std::string_view(w.marked); });
}
static_assert(marksMatch(), "a marked copy differs from protocol/protocoltexts.h");

// Longest first, so that "物理量设置 上限" is replaced whole, never a shorter text inside it.
std::vector<const Word*> longestFirst() {
    std::vector<const Word*> words;
    for (const Word& w : kWords) {
        words.push_back(&w);
    }
    std::stable_sort(words.begin(), words.end(), [](const Word* a, const Word* b) {
        return a->protocol.size() > b->protocol.size();
    });
    return words;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

QString ProtocolTextShown(std::string_view text) {
    const QString whole = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Values ("25.3", "---") hold no fixed text; they are most of what a reply writes.
    if (isAscii(text)) {
        return whole;
    }
    static const std::vector<const Word*> words = longestFirst();
    QString out;
    std::size_t at = 0;
    while (at < text.size()) {
        const Word* found = nullptr;
        for (const Word* w : words) {
            if (text.substr(at, w->protocol.size()) == w->protocol) {
                found = w;
                break;
            }
        }
        if (found) {
            out += QCoreApplication::translate(kContext, found->marked);
            at += found->protocol.size();
        } else {
            // Up to the next piece that may begin a fixed text: each starts a UTF-8 sequence.
            std::size_t next = at + 1;
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) {
                ++next;
            }
            out += QString::fromUtf8(text.data() + at, static_cast<qsizetype>(next - at));
            at = next;
        }
    }
    return out;
}

std::vector<std::string_view> ProtocolFixedTexts() {
    std::vector<std::string_view> texts;
    for (const Word& w : kWords) {
        texts.push_back(w.protocol);
    }
    return texts;
}

} // namespace kt26
