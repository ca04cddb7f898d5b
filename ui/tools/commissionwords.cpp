// SPDX-License-Identifier: MIT
#include "ui/tools/commissionwords.h"

#include "ui/tools/valuenames.h"

#include <QStringList>

namespace kt26::tools {

namespace {

QString qs(std::string_view s) {
    // A string_view need not end in a zero, so the length is passed along.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QString profileNames() {
    QStringList names;
    for (const catalogue::Entry* e : commission::ProfileEntries()) {
        // These are the names used as keys in a profile, not the window's labels, so the operator
        // can copy them into the file.
        names << qs(e->name);
    }
    return names.join(QStringLiteral(", "));
}

// What a value takes: its choices, or its range.
QString takes(const catalogue::Entry& e) {
    if (e.type == catalogue::Type::Choice) {
        return CommissionWords::tr("可取: %1")
            .arg(QString::fromStdString(catalogue::AllowedText(e)));
    }
    // The bounds are shown by the same function as a stored value. The cast turns a negative bound
    // into its 16-bit two's complement, -1 into 65535 for one, the form of a register.
    return CommissionWords::tr("可取范围: %1 至 %2")
        .arg(commission::ShownValue(e, std::uint16_t(e.min)),
             commission::ShownValue(e, std::uint16_t(e.max)));
}

// Gives the reason alone; profileFault puts the file and the key in front. NotSettable,
// NotReadBack and BadValue dereference f.entry, so faults of these kinds must carry one.
QString profileWhy(const commission::ProfileFault& f) {
    using K = commission::ProfileFault::Kind;
    switch (f.kind) {
    case K::None:
        // No fault gives the empty text after the switch.
        break;
    case K::NotReadable:
        // For a file that is too large the sentence goes on to say that the detail is about the
        // greatest size allowed.
        return f.tooLarge ? CommissionWords::tr("无法读取: %1，档案最大只能这么大").arg(f.detail)
                          : CommissionWords::tr("无法读取: %1").arg(f.detail);
    case K::NotJson:
        // The detail is filled in last, so a percent sign and digit in the parser's words cannot
        // take the place of the line or column.
        return CommissionWords::tr("不是有效的 JSON，第 %1 行第 %2 列: %3")
            .arg(f.line)
            .arg(f.column)
            .arg(f.detail);
    case K::NotAnObject:
        return CommissionWords::tr("不是档案: 应为一个 JSON 对象");
    case K::GivenTwice:
        return CommissionWords::tr("出现了两次；档案中每个键只能出现一次");
    case K::UnknownKey:
        // The permitted keys are taken from the profile code, so this list cannot fall behind it.
        return CommissionWords::tr("未知的键；档案可有的键: %1")
            .arg(commission::ProfileKeys().join(QStringLiteral(", ")));
    case K::WrongFormat:
        return CommissionWords::tr("应为 \"%1\"").arg(QLatin1String(commission::kProfileFormat));
    case K::NoVersion:
        return CommissionWords::tr("缺少或不是数字；本软件读取第 %1 版")
            .arg(commission::kProfileFormatVersion);
    case K::WrongVersion:
        return CommissionWords::tr("本软件不能读取第 %1 版，只能读取第 %2 版")
            .arg(f.value)
            .arg(commission::kProfileFormatVersion);
    case K::CommentsNotTexts:
        return CommissionWords::tr("应为文字或文字列表");
    case K::JobNotObject:
        return CommissionWords::tr(
            "应为对象: {\"customer\": \"...\", \"site\": \"...\", \"tag\": \"...\"}");
    case K::UnknownJobKey:
        return CommissionWords::tr("未知的键；job 可有的键: customer, site, tag");
    case K::JobNotText:
        return CommissionWords::tr("应为文字");
    case K::NoValues:
        return CommissionWords::tr("缺少: 应为按名称列出各值的对象");
    case K::NoSuchValue:
        return CommissionWords::tr("没有这个值；档案可含: %1").arg(profileNames());
    case K::CommandNotValue:
        return CommissionWords::tr("这是命令，不是值: 请写在 \"commands\" 中；档案可含: %1")
            .arg(profileNames());
    case K::NotSettable:
        return CommissionWords::tr("%1不能设置: 档案只含设置；档案可含: %2")
            .arg(ValueLabel(*f.entry), profileNames());
    case K::NotReadBack:
        return CommissionWords::tr("%1不能读回，应用后无法验证；档案可含: %2")
            .arg(ValueLabel(*f.entry), profileNames());
    case K::NotTextOrNumber:
        return CommissionWords::tr("应为文字或数字");
    case K::BadValue:
        // The value comes from the file and may hold any text. One arg() call for all three
        // strings keeps a "%2" inside it as it stands.
        return CommissionWords::tr("“%1”不是%2可取的值，%3")
            .arg(f.value, ValueLabel(*f.entry), takes(*f.entry));
    case K::RateUnusable:
        return CommissionWords::tr("电脑一侧不能使用 %1 bit/s，模块重启后将无法连接").arg(f.value);
    case K::CommandsNotList:
        return CommissionWords::tr("应为列表: [\"reset\"] 或 [\"restart\"]");
    case K::NotACommand:
        return CommissionWords::tr("“%1”不是命令；可用 reset、restart").arg(f.value);
    case K::CommandNotAllowed:
        // The window opens profiles without their commands; kt26ctl runs them when told.
        return CommissionWords::tr(
                   "档案要求执行 %1；窗口不执行档案中的命令，请用 kt26ctl --allow-commands")
            .arg(f.value);
    }
    return {};
}

} // namespace

// An empty when gives the bare sentence. Otherwise the phrase is set directly before it, with no
// blank, so it has to be one that can open the sentence. A loss of kind None gives an empty text.
QString CommissionWords::lost(const commission::PortLoss& loss, const QString& when) {
    using K = commission::PortLoss::Kind;
    switch (loss.kind) {
    case K::None:
        break;
    case K::Device: {
        // Only a lost device has a wording of its own for a missing detail; the two network kinds
        // show the detail as it comes, even when empty.
        const QString why = loss.detail.isEmpty() ? tr("设备已不存在") : loss.detail;
        return when.isEmpty() ? tr("端口 %1 已断开 (%2)").arg(loss.where, why)
                              : tr("%1端口 %2 已断开 (%3)").arg(when, loss.where, why);
    }
    case K::Unreachable:
        // Each case has two whole sentences, with and without the time, so that a translation can
        // place the time where its grammar wants it.
        return when.isEmpty() ? tr("无法连接 %1 (%2)").arg(loss.where, loss.detail)
                              : tr("%1无法连接 %2 (%3)").arg(when, loss.where, loss.detail);
    case K::Connection:
        return when.isEmpty() ? tr("与 %1 的连接已断开 (%2)").arg(loss.where, loss.detail)
                              : tr("%1与 %2 的连接已断开 (%3)").arg(when, loss.where, loss.detail);
    }
    return {};
}

QString CommissionWords::findFault(const commission::FindPortFault& f) {
    using K = commission::FindPortFault::Kind;
    switch (f.kind) {
    case K::None:
        break;
    case K::NotOpened:
        // Without a detail from the system the brackets are left out too.
        return f.error.detail.isEmpty() ? tr("%1: 无法打开").arg(f.port)
                                        : tr("%1: 无法打开 (%2)").arg(f.port, f.error.detail);
    case K::LostPartWay:
        // The count is worded first and handed to lost() as its time phrase. With 24 tries of
        // which 5 were made it reads "试过 24 种设置中的 5 种后", followed by the loss and the note that
        // the rest were not tried.
        return tr("%1；其余设置未试")
            .arg(lost(f.loss, tr("试过 %1 种设置中的 %2 种后").arg(f.tries).arg(f.made)));
    case K::LostInDetails:
        // Here the search had got as far as reading the module's details, so no count of tries is
        // given.
        return lost(f.loss, tr("读取模块详情时"));
    }
    return {};
}

QString CommissionWords::profileFault(const commission::ProfileFault& f) {
    const QString why = profileWhy(f);
    // A fault of the whole file, such as one that cannot be read, has no key, and its middle part
    // is dropped.
    return f.key.isEmpty() ? tr("%1: %2").arg(f.file, why)
                           : tr("%1: %2: %3").arg(f.file, f.key, why);
}

QString CommissionWords::fileFault(const commission::FileFault& f) {
    using F = commission::FileFault::File;
    using K = commission::FileFault::Kind;
    // The kind of file and its path are worded once and stand at the head of every sentence below.
    // A file that is neither record nor certificate is called a profile.
    const QString file = f.file == F::Record        ? tr("调试记录 %1").arg(f.path)
                         : f.file == F::Certificate ? tr("证书 %1").arg(f.path)
                                                    : tr("档案 %1").arg(f.path);
    switch (f.kind) {
    case K::FolderNotMade:
        return tr("%1: 无法创建其所在文件夹").arg(file);
    case K::NotRegular:
        return tr("%1 无法使用: %2").arg(file, f.detail);
    case K::ReadOnly:
        return tr("%1 无法写入: 文件是只读的").arg(file);
    case K::NotReadable:
        return tr("%1 无法读取: %2").arg(file, f.detail);
    case K::OtherColumns:
        // The file is named as not being a commissioning record, which tells the operator to pick
        // another path.
        return tr("%1 的列与本软件写入的不同，不是调试记录").arg(file);
    case K::NotWritable:
        return tr("%1 无法写入: %2").arg(file, f.detail);
    // Unlike the plain write failure, this one also says that nothing was added to the file.
    case K::Locked:
        return tr("%1 无法写入: %2；未添加任何内容").arg(file, f.detail);
    // The writer is a library loaded at run time, so its absence is told apart from a path that
    // cannot be written.
    case K::NoWriter:
        return tr("%1 无法写入: 无法加载 PDF 写入程序 (libkt26certificate): %2")
            .arg(file, f.detail);
    }
    return {};
}

} // namespace kt26::tools
