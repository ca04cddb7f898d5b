// SPDX-License-Identifier: MIT
#include "ui/tools/infodialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kt26::tools {

namespace {

// The dialogs' texts, in one translation context.
struct InfoDialogs {
    // Gives the struct a static tr() in the context "InfoDialogs" without making it a QObject. The
    // macro ends in a private section, so the members below need the public: that follows.
    Q_DECLARE_TR_FUNCTIONS(InfoDialogs)

public:
    static QString about(const QString& version, const QString& webAddress);
    static QString commandLine();
    static QString aboutTitle() { return tr("关于"); }
    static QString commandLineTitle() { return tr("命令行工具"); }
};

// Puts `body` above a single Ok button and opens the dialog without waiting for it to close. The
// returned pointer dangles once the user has closed the dialog. `name` is read as Latin-1.
QDialog* openDialog(QWidget* parent, const QString& title, QWidget* body, const char* name) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    // The layout makes the dialog the parent of `body`, so callers create it without a parent and
    // it is freed with the dialog.
    layout->addWidget(body);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog->open();
    return dialog;
}

} // namespace

QString InfoDialogs::about(const QString& version, const QString& webAddress) {
    // Escaping covers the double quote too, so the address cannot end the href attribute it is put
    // in. The one escaped string serves as link target and as visible text, since arg() fills both
    // places marked %1.
    const QString link = webAddress.toHtmlEscaped();
    // The two-argument arg() fills both places in one pass, so a percent sign in the title or
    // version is not taken for a place to fill.
    return QStringLiteral("<h3>%1 %2</h3>").arg(tr("KT26调试软件"), version.toHtmlEscaped()) +
           QStringLiteral("<p>%1</p>").arg(tr("KT26 温度变送模块的调试与检测工具。")) +
           QStringLiteral("<p>%1</p>").arg(tr("本软件以 MIT 许可证发布。")) +
           QStringLiteral("<p>%1</p>")
               .arg(
                   tr("使用 Qt %1（GNU LGPL 第 3 版），版权所有 The Qt Company Ltd. 及其他贡献者。")
                       .arg(QString::fromLatin1(qVersion()))) +
           QStringLiteral("<p>%1</p>")
               .arg(tr("虚拟模块 kt26sim 使用 libmodbus（GNU LGPL 第 2.1 版或更高版本），"
                       "版权所有 Stéphane Raimbault 及其他贡献者。")) +
           QStringLiteral("<p><a href=\"%1\">%1</a></p>").arg(link);
}

QString AboutText(const QString& version, const QString& webAddress) {
    return InfoDialogs::about(version, webAddress);
}

QDialog* OpenAbout(QWidget* parent, const QString& version, const QString& webAddress) {
    auto* text = new QLabel(AboutText(version, webAddress));
    text->setObjectName(QStringLiteral("aboutText"));
    text->setTextFormat(Qt::RichText);
    text->setOpenExternalLinks(true);
    // Set after the links are enabled: the text can be selected and copied, and links work by
    // mouse and keyboard.
    text->setTextInteractionFlags(Qt::TextBrowserInteraction);
    text->setWordWrap(true);
    // A wrapping label has no natural width of its own, so it gets about sixty characters in the
    // current font.
    text->setMinimumWidth(text->fontMetrics().averageCharWidth() * 60);
    return openDialog(parent, InfoDialogs::aboutTitle(), text, "aboutDialog");
}

QString InfoDialogs::commandLine() {
    // One source string for the whole page, so a translation replaces it as a unit. The spaces
    // line up the columns and hold only in a fixed-width font.
    return tr("kt26ctl 是本工具的命令行版本，按名称读取和设置模块的值，适合脚本和批量调试。\n"
              "\n"
              "命令:\n"
              "  ports                       列出串口（COM 编号及其设备）\n"
              "  get [名称...]               读取值（不给名称时读取全部可读的值）\n"
              "  set 名称=值...              设置值；每个值都核对回显并读回\n"
              "  restart                     重启模块\n"
              "  reset [--wait 秒]           通信参数复位为站地址 1、9600 8N1（模块上电 2 秒内）\n"
              "  watch [名称...]             反复读取，每次一行并带时间\n"
              "  listen                      解码模块自动发送的帧\n"
              "  find                        在各串口、各波特率、校验和停止位上查找模块\n"
              "  profile save|diff|apply 文件  保存、比较、应用档案（应用后跟随并读回）\n"
              "  record                      读取模块并在调试记录中添加一行\n"
              "\n"
              "常用选项: -p 串口（COM3 或设备路径）, -b 波特率, --parity, --stop, -a 站地址,\n"
              "  --json（机器可读的输出）, -v（显示收发的帧）\n"
              "\n"
              "例如:\n"
              "  kt26ctl ports\n"
              "  kt26ctl -p COM3 get temperature sensor_type\n"
              "  kt26ctl -p COM3 set sensor_type=+4~+20MA lower_limit=0 upper_limit=100\n"
              "  kt26ctl find --ports all\n"
              "  kt26ctl -p COM3 profile apply site.json --verify\n"
              "\n"
              "完整说明: kt26ctl --help, man kt26ctl");
}

QString CommandLineText() {
    return InfoDialogs::commandLine();
}

QDialog* OpenCommandLineHelp(QWidget* parent) {
    auto* text = new QPlainTextEdit(CommandLineText());
    text->setObjectName(QStringLiteral("commandLineText"));
    text->setReadOnly(true);
    // A wrapped line would break the columns; longer lines scroll sideways instead.
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed = text->font();
    // Tried in order. The first two also have the Chinese glyphs, which keeps mixed lines aligned;
    // the style hint decides if none is installed.
    fixed.setFamilies({QStringLiteral("Noto Sans Mono CJK SC"),
                       QStringLiteral("WenQuanYi Zen Hei Mono"), QStringLiteral("monospace")});
    fixed.setStyleHint(QFont::Monospace);
    text->setFont(fixed);
    // Measured on the new font, not the widget's former one, or the 92 columns by 30 lines would
    // come out wrong.
    const QFontMetrics fm(fixed);
    text->setMinimumSize(fm.averageCharWidth() * 92, fm.lineSpacing() * 30);
    return openDialog(parent, InfoDialogs::commandLineTitle(), text, "commandLineDialog");
}

} // namespace kt26::tools
