// SPDX-License-Identifier: MIT
// The main window's controls held against the layout of the window's definition: names,
// kinds, frames, texts, lists, tooltips, fonts, places, visibility and the Tab order.

#include "testing/fakeseriallibrary.h"
#include "ui/main/frmmain.h"
#include "ui/widgets/monitoredit.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QtTest>

using namespace kt26;

namespace {

// Written out from the window's definition, in twips, independently of the window's own table.
struct Row {
    // Key to the whole row: control() looks the widget up by it, the widget's objectName must
    // equal it, and it tags the data row, so a failure names the control.
    const char* name;
    // Compared with the word kindOf() derives from the widget's class. A "list" is a QComboBox
    // that can't be typed in, a "combo" an editable one.
    const char* kind; // frame, text, button, list, combo, check, label, shape, monitor
    // Name of the frame that holds the control. An empty string, not null, means it sits directly
    // in the window's client area; control() reads the first character to tell the two apart.
    const char* parent;
    const char* text;
    // Empty for a control that is not a combo box, and for one that starts with no entries, such
    // as ComboPort.
    const char* items; // entries joined by '|'
    const char* tooltip;
    double pt; // 14.25 is the window font
    // In twips and relative to the parent, so a control inside a frame counts from that frame's
    // corner, not from the window's.
    int left, top, width, height;
    // The control's own hidden flag. The children of the hidden Frame12 have false here, because
    // only the frame itself is hidden.
    bool hidden;
};

// Shared by the two 16-bit value fields, CH_data16Bit and CH_data16BitX2, so a change of wording
// here applies to both rows.
const char* const kAd16Tip = "读取前先选择通道和读取输取输入类型，否则显示的值将会不对";
// The temperature fields' unit, in their tooltips: no room beside them for a label.
const char* const kCelsius = "单位: °C";
// Twelve rates, used for both bt and Combt. The order counts: itemsOf() joins a combo's entries in
// index order and the result is compared as one string.
const char* const kRates = "300|600|1200|2400|4800|9600|19200|38400|43000|56000|57600|115200";
// The compiler joins the two literals into one string of 20 entries, so the '|' that ends the
// first piece is what keeps "1~5V" and "0~10V" apart.
const char* const kSensors = "PT100|PT1000|K|J|R|S|T|E|B|N|0~15MV|0~+100mV|0~1V|0~2V|0~5V|1~5V|"
                             "0~10V|2~10V|0~+20MA|+4~+20MA";

// The order of the rows has no effect: control() takes them one at a time and
// everyWidgetIsInTheTable() sorts the names. A name must appear once only, since a second copy
// would make the sorted lists differ. As an example of the units, Frame10 at 6960, 2040 with size
// 3375 by 1335 becomes the pixel rectangle 464, 136, 225, 89.
const Row kRows[] = {
    {"Frame10", "frame", "", "物理量设置", "", "", 10.5, 6960, 2040, 3375, 1335, false},
    {"Conversion_H", "text", "Frame10", "", "", "", 14.25, 1320, 360, 855, 375, false},
    {"Command14", "button", "Frame10", "上限读取", "", "", 9, 2280, 360, 975, 375, false},
    {"Command15", "button", "Frame10", "上限设置", "", "", 9, 120, 360, 1095, 375, false},
    {"Conversion_L", "text", "Frame10", "", "", "", 14.25, 1320, 840, 855, 375, false},
    {"Command16", "button", "Frame10", "下限读取", "", "", 9, 2280, 840, 975, 375, false},
    {"Command17", "button", "Frame10", "下限设置", "", "", 9, 120, 840, 1095, 375, false},
    {"Frame14", "frame", "", "实时AD值", "", "", 10.5, 6960, 3480, 3375, 855, false},
    {"ADCH1", "text", "Frame14", "", "", "实时温度", 14.25, 120, 360, 2055, 375, false},
    {"Command18", "button", "Frame14", "CH1读取", "", "", 10.5, 2280, 360, 975, 375, false},
    {"AD_High", "check", "Frame14", "32位", "", "", 12, 2280, 0, 855, 285, true},
    {"Frame17", "frame", "", "实时AD值（16Bit)协议1", "", "", 10.5, 6960, 4440, 2895, 810, false},
    {"CH_data16Bit", "text", "Frame17", "", "", kAd16Tip, 14.25, 105, 315, 1695, 375, false},
    {"Command47", "button", "Frame17", "读取", "", "", 14.25, 1920, 315, 855, 375, false},
    {"Frame18", "frame", "", "实时AD值（16Bit)协议2", "", "", 10.5, 6960, 5400, 2895, 810, false},
    {"Command46", "button", "Frame18", "读取", "", "", 14.25, 1920, 315, 855, 375, false},
    {"CH_data16BitX2", "text", "Frame18", "", "", kAd16Tip, 14.25, 105, 315, 1695, 375, false},
    {"Command38", "button", "", "重启模块", "", "", 14.25, 9000, 960, 1335, 615, false},
    {"Command25", "button", "", "复位通信参数", "",
     "在模块上电2秒内发送指令可进行波特率，校验，停止位，站地址复位成9600，8 N 1 1", 9, 7320, 1080,
     1335, 495, false},
    {"Frame8", "frame", "", "模块温度", "", "", 10.5, 240, 4920, 3135, 855, false},
    {"Command11", "button", "Frame8", "读取", "", "", 14.25, 2160, 360, 855, 375, false},
    {"Module_T", "text", "Frame8", "1", "", kCelsius, 14.25, 240, 360, 1695, 375, false},
    {"Frame6", "frame", "", "偏移值设置(-12.8-12.7)", "", "", 10.5, 3600, 4920, 3135, 855, false},
    {"tadjust", "text", "Frame6", "0", "", kCelsius, 14.25, 1080, 360, 855, 375, false},
    {"Command10", "button", "Frame6", "读取", "", "", 14.25, 2160, 360, 855, 375, false},
    {"Command9", "button", "Frame6", "设置", "", "", 14.25, 120, 360, 855, 375, false},
    {"Frame3", "frame", "", "实时温度", "", "", 10.5, 240, 2040, 3135, 855, false},
    {"TC", "text", "Frame3", "", "", kCelsius, 14.25, 240, 360, 1695, 375, false},
    {"Command8", "button", "Frame3", "读取", "", "", 14.25, 2160, 360, 855, 375, false},
    {"Frame13", "frame", "", "自动发送时间间隔（0.1S）", "", "", 10.5, 240, 6840, 3135, 855, false},
    {"Command27", "button", "Frame13", "设置", "", "", 14.25, 120, 360, 855, 375, false},
    {"Command26", "button", "Frame13", "读取", "", "", 14.25, 2160, 360, 855, 375, false},
    {"SNEDTIME", "text", "Frame13", "10", "", "", 14.25, 1080, 360, 975, 375, false},
    {"Frame12", "frame", "", "自动发送协议", "", "", 10.5, 11280, 4080, 3135, 855, true},
    {"Command3", "button", "Frame12", "设置", "", "", 14.25, 120, 360, 735, 375, false},
    {"Command24", "button", "Frame12", "读取", "", "", 14.25, 2280, 360, 735, 375, false},
    {"protocol", "combo", "Frame12", "请选择", "协议1|协议2", "不支持43000", 10.5, 960, 360, 1215,
     330, false},
    {"Frame2", "frame", "", "自动发送功能", "", "", 10.5, 240, 5880, 3135, 855, false},
    {"Command2", "button", "Frame2", "读取", "", "", 14.25, 2040, 360, 855, 375, false},
    {"Command22", "button", "Frame2", "关闭", "", "", 14.25, 1080, 360, 855, 375, false},
    {"Command19", "button", "Frame2", "打开", "", "", 14.25, 120, 360, 855, 375, false},
    {"Frame15", "frame", "", "通迅地址", "", "", 10.5, 4320, 1080, 1215, 810, false},
    {"Slaveaddr", "text", "Frame15", "0", "", "需要配置的设备的站地址,0为广播地址", 14.25, 105, 315,
     975, 375, false},
    {"Frame11", "frame", "", "ID", "", "", 10.5, 4080, 5880, 2655, 810, false},
    {"random_ID", "text", "Frame11", "", "", "硬件随机编号", 14.25, 105, 315, 1455, 375, false},
    {"Command36", "button", "Frame11", "读取", "", "", 14.25, 1680, 315, 855, 375, false},
    // Moved up from 7680 so that the monitor (top 7800) no longer covers it.
    {"Command23", "button", "", "CLR", "", "", 14.25, 8880, 7470, 825, 330, false},
    {"Frame4", "frame", "", "传感器类型设置", "", "(-12.8-12.7)", 10.5, 240, 3960, 3135, 810,
     false},
    {"sensor_type", "list", "Frame4", "", kSensors, "RTD型可选PT100/PT1000,TC型可选8种类型", 10.5,
     1080, 360, 975, 330, false},
    {"Command35", "button", "Frame4", "读取", "", "", 14.25, 2160, 360, 855, 375, false},
    {"Command34", "button", "Frame4", "设置", "", "", 14.25, 120, 360, 855, 375, false},
    {"Frame23", "frame", "", "校验", "", "", 10.5, 3600, 3960, 3135, 885, false},
    {"usart_PS", "list", "Frame23", "", "NONE|ODD|EVEN", "可设置为物理量或AD值显示", 10.5, 960, 360,
     1215, 330, false},
    {"Command55", "button", "Frame23", "读取", "", "", 14.25, 2280, 360, 735, 375, false},
    {"Command60", "button", "Frame23", "设置", "", "", 14.25, 120, 360, 735, 375, false},
    {"Frame24", "frame", "", "停止位", "", "", 10.5, 3600, 3000, 3135, 855, false},
    {"Command64", "button", "Frame24", "设置", "", "", 14.25, 120, 360, 735, 375, false},
    {"Command65", "button", "Frame24", "读取", "", "", 14.25, 2280, 360, 735, 375, false},
    {"usart_stop", "list", "Frame24", "", "1.0|1.5|2.0", "PC端不支持1.5，可使用2.0停止位测试", 10.5,
     960, 360, 1215, 330, false},
    {"Frame7", "frame", "", "波特率", "", "", 10.5, 3600, 2040, 3135, 855, false},
    {"bt", "list", "Frame7", "", kRates, "不支持43000", 10.5, 960, 360, 1215, 330, false},
    {"Command7", "button", "Frame7", "读取", "", "", 14.25, 2280, 360, 735, 375, false},
    {"Command6", "button", "Frame7", "设置", "", "", 14.25, 120, 360, 735, 375, false},
    {"txtMonitor", "monitor", "", "本软件不支持43000波特率\n", "", "", 9, 240, 7800, 10050, 1605,
     false},
    {"Frame1", "frame", "", "通迅口", "", "", 9, 240, 840, 3930, 1095, false},
    {"StopBit", "list", "Frame1", "", "1|2", "不支持1.5位", 10.5, 2520, 240, 1215, 330, false},
    {"Parity", "list", "Frame1", "", "None|Odd|Even", "不支持43000", 10.5, 2520, 600, 1215, 330,
     false},
    {"Command1", "button", "Frame1", "自动查找", "", "请先关闭串口", 14.25, 4320, 240, 1335, 735,
     true},
    {"Combt", "list", "Frame1", "", kRates, "不支持43000", 10.5, 1200, 240, 1215, 330, false},
    {"ComboPort", "list", "Frame1", "", "", "", 9, 120, 240, 975, 300, false},
    {"cmdOpenPort", "button", "Frame1", "打开", "", "", 9, 1440, 585, 585, 345, false},
    {"cmdClosePort", "button", "Frame1", "关闭", "", "", 9, 480, 600, 555, 345, false},
    {"Frame5", "frame", "", "站地址设置", "", "", 10.5, 240, 3000, 3135, 855, false},
    {"fhGPRSaddr", "text", "Frame5", "", "", "", 14.25, 1080, 360, 855, 375, false},
    {"Command20", "button", "Frame5", "读取", "", "", 14.25, 2160, 360, 855, 375, false},
    {"Command21", "button", "Frame5", "设置", "", "", 14.25, 120, 360, 855, 375, false},
    {"MAV", "label", "", "0", "", "", 21.75, 6960, 6360, 3135, 495, false},
    {"autosenden", "shape", "", "", "", "", 14.25, 3480, 6120, 375, 375, false},
    {"Label5", "label", "", "KT26调试软件", "", "", 27.75, 225, 120, 9960, 615, false},
};

// The expected round of the Tab key, starting at the monitor. It holds 53 names and leaves out the
// controls that are hidden or lie in a hidden frame: AD_High, Command1 and the three controls of
// Frame12. cmdClosePort stays in although it is disabled at the start, because tabOrder() reads
// the chain itself and only tabKeyWalk() steps over it.
const char* const kFocusOrder[] = {
    "txtMonitor", "Command21",    "Command20",    "Command6",    "Command7",    "fhGPRSaddr",
    "bt",         "cmdClosePort", "cmdOpenPort",  "ComboPort",   "Combt",       "Parity",
    "StopBit",    "usart_stop",   "Command65",    "Command64",   "Command60",   "Command55",
    "usart_PS",   "Command34",    "Command35",    "sensor_type", "Command23",   "Command36",
    "random_ID",  "Slaveaddr",    "Command19",    "Command22",   "Command2",    "SNEDTIME",
    "Command26",  "Command27",    "Command8",     "TC",          "Command9",    "Command10",
    "tadjust",    "Module_T",     "Command11",    "Command25",   "Command38",   "CH_data16BitX2",
    "Command46",  "Command47",    "CH_data16Bit", "Command18",   "ADCH1",       "Command17",
    "Command16",  "Conversion_L", "Command15",    "Command14",   "Conversion_H"};

// Turns a widget's class into the kind word used in kRows. A null pointer fails each cast and ends
// as "?", which matches no row.
QString kindOf(QWidget* w) {
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // Both kinds are QComboBox, so the class alone can't tell them apart; whether the operator
        // may type in it does.
        return combo->isEditable() ? "combo" : "list";
    }
    if (qobject_cast<QGroupBox*>(w)) {
        return "frame";
    }
    if (qobject_cast<QLineEdit*>(w)) {
        return "text";
    }
    if (qobject_cast<QPushButton*>(w)) {
        return "button";
    }
    if (qobject_cast<QCheckBox*>(w)) {
        return "check";
    }
    if (qobject_cast<QLabel*>(w)) {
        return "label";
    }
    if (qobject_cast<MonitorEdit*>(w)) {
        return "monitor";
    }
    // A shape has no class to cast to, so the exact class name decides. A cast to QWidget would
    // succeed for each widget, and one of an unexpected class would then pass as a shape; with the
    // name it gives "?" and the row fails.
    return w && QByteArray(w->metaObject()->className()) == "QWidget" ? "shape" : "?";
}

// Gives the text the operator would read on the control, from whichever property its class keeps
// it in. A shape falls through to an empty string, which is what its row holds.
QString textOf(QWidget* w) {
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // With no entry chosen a list gives an empty string. An editable combo gives what stands
        // in its edit field, so "protocol" can show 请选择 although that is not one of its entries.
        return combo->currentText();
    }
    if (auto* frame = qobject_cast<QGroupBox*>(w)) {
        return frame->title();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        return edit->text();
    }
    // The base class covers both push buttons and the check box, so AD_High needs no branch of its
    // own.
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        return button->text();
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        return label->text();
    }
    if (auto* monitor = qobject_cast<MonitorEdit*>(w)) {
        return monitor->toPlainText();
    }
    return {};
}

// Joins the entries with '|' as the table writes them. A widget that is not a combo gives an empty
// string, so the comparison in control() also works for rows without a list.
QString itemsOf(QWidget* w) {
    QStringList items;
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        for (int i = 0; i < combo->count(); ++i) {
            items << combo->itemText(i);
        }
    }
    return items.join('|');
}

// An inch has 1440 twips and, at 96 dots per inch, 96 pixels, hence 15 twips to a pixel. The
// division is of integers and drops a remainder, so coordinates in the table should be multiples
// of 15: 330 gives 22, while 340 would give 22 as well and hide the difference.
QRect twips(int left, int top, int width, int height) {
    return {left / 15, top / 15, width / 15, height / 15};
}

} // namespace

class LayoutTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so control()
    // gets a new window for each of its rows. The library comes first because the window is built
    // on it. The clock, settings and messages are members that are not renewed: what one test
    // stores in them is there for the next.
    void init() {
        library = std::make_unique<FakeSerialLibrary>(time);
        window = std::make_unique<frmMain>(time, *library, settings, messages);
    }
    // Runs after a failed test too. The window goes first because it was given a reference to the
    // library.
    void cleanup() {
        window.reset();
        library.reset();
    }

    void control_data() {
        QTest::addColumn<int>("row");
        // Only the index travels through the data table. Row is not a type known to Qt's meta
        // system, so it could not be fetched with QFETCH as it stands.
        for (int i = 0; i < int(std::size(kRows)); ++i) {
            QTest::newRow(kRows[i].name) << i;
        }
    }
    // Before Load, so the texts are those of the definition.
    void control() {
        QFETCH(int, row);
        const Row& r = kRows[row];
        QWidget* w = window->control(QString::fromUtf8(r.name));
        // QVERIFY leaves the function on failure, so a missing control ends its row here instead
        // of being dereferenced below.
        QVERIFY(w);
        QCOMPARE(w->objectName(), QString::fromUtf8(r.name));
        QCOMPARE(kindOf(w), QString::fromUtf8(r.kind));
        // `*r.parent` is the terminating zero for an empty name, which selects the client area.
        QWidget* parent =
            *r.parent ? window->control(QString::fromUtf8(r.parent)) : window->clientArea();
        // Checked before the geometry, which is relative to the parent: the right numbers in the
        // wrong frame would be a wrong place on screen.
        QCOMPARE(w->parentWidget(), parent);
        QCOMPARE(textOf(w), QString::fromUtf8(r.text));
        QCOMPARE(itemsOf(w), QString::fromUtf8(r.items));
        QCOMPARE(w->toolTip(), QString::fromUtf8(r.tooltip));
        // Command14, for instance, must lie at 152, 24 in Frame10 with a size of 65 by 25 pixels.
        QCOMPARE(w->geometry(), twips(r.left, r.top, r.width, r.height));
        // isHidden() rather than isVisible(): the window has not been shown, so isVisible() would
        // be false for each control, hidden or not.
        QCOMPARE(w->isHidden(), r.hidden);
        QCOMPARE(w->font().pointSizeF(), r.pt);
        // Qt tries the families in order. SimSun must lead, and the WenQuanYi font must be among
        // the others so that Chinese text still has a font where SimSun is not installed.
        QCOMPARE(w->font().families().value(0), QStringLiteral("SimSun"));
        QVERIFY(w->font().families().contains(QStringLiteral("WenQuanYi Zen Hei")));
        // A QComboBox that can't be edited selects its first entry by itself when it is filled, so
        // an empty choice has to be set on purpose. Without it a list would show a value, such as
        // 300 for a rate, that nobody chose or read from the module.
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && !combo->isEditable()) {
            QCOMPARE(combo->currentIndex(), -1);
        }
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            QCOMPARE(edit->alignment(), Qt::AlignCenter);
        }
    }

    // The reverse of control(), which finds a row without a widget; this finds a widget without a
    // row. An unnamed child would add an empty name and fail as well.
    void everyWidgetIsInTheTable() {
        QStringList named;
        // Direct children only. Composite widgets such as combo boxes and the monitor have inner
        // widgets of Qt's own, and a recursive search would list those as controls.
        for (QWidget* w :
             window->clientArea()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            named << w->objectName();
        }
        // Frames are the only controls whose children are controls too, so they are opened one
        // level further. This search is recursive, and includes the hidden Frame12.
        for (QGroupBox* frame : window->findChildren<QGroupBox*>()) {
            for (QWidget* w :
                 frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                named << w->objectName();
            }
        }
        QStringList expected;
        for (const Row& r : kRows) {
            expected << QString::fromUtf8(r.name);
        }
        // The widgets come in order of creation and the rows in that of the table; sorting leaves
        // only missing, extra and doubled names as differences.
        named.sort();
        expected.sort();
        QCOMPARE(named, expected);
    }

    void windowItself() {
        QCOMPARE(window->windowTitle(), QStringLiteral("KT26 调试软件 WWW.QUORVANE.EXAMPLE"));
        QCOMPARE(window->clientArea()->size(), QSize(700, 638));
        // It may grow (the monitor takes the room, tst_ui_resize), never shrink below itself.
        QVERIFY(window->maximumWidth() > window->minimumWidth());
        // Together with the check of the width this shows that the size is not fixed, for a fixed
        // size has equal minimum and maximum.
        QVERIFY(window->maximumHeight() > window->minimumHeight());
        const Qt::WindowFlags flags = window->windowFlags();
        // The window can be dragged larger, yet offers neither a minimise nor a maximise button.
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!window->windowIcon().isNull());
        QCOMPARE(window->font().pointSizeF(), 14.25);
    }

    // The program's icon, once the start routine has set it, is the window's; its own drawing
    // is for a window made without one.
    void programIconWins() {
        QPixmap red(16, 16);
        red.fill(Qt::red);
        const QIcon programIcon(red);
        QGuiApplication::setWindowIcon(programIcon);
        // The application's icon is global, and a failing QCOMPARE returns at once. The guard puts
        // the empty icon back on that path too, so that windows of later tests are not built under
        // a red one.
        const auto restore = qScopeGuard([] { QGuiApplication::setWindowIcon(QIcon()); });
        // The icon is taken into account for a window built after it was set, so a second one is
        // made here; the window from init() dates from before.
        const frmMain withProgramIcon(time, *library, settings, messages);
        QCOMPARE(withProgramIcon.windowIcon().pixmap(16).toImage(), red.toImage());
        // QWidget::windowIcon() falls back on the application's icon when a widget has none of its
        // own. That this window is not red now shows that it carries an icon set on itself.
        QVERIFY(window->windowIcon().pixmap(16).toImage() != red.toImage());
    }

    void otherProperties() {
        auto* title = window->control<QLabel>("Label5");
        QVERIFY(title->font().bold());
        QCOMPARE(title->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QCOMPARE(title->alignment(), Qt::AlignCenter);
        QCOMPARE(window->control<QLabel>("MAV")->alignment(), Qt::AlignCenter);
        QVERIFY(!window->control<QCheckBox>("AD_High")->isChecked());

        auto* monitor = window->control<MonitorEdit>("txtMonitor");
        QVERIFY(!monitor->isReadOnly());
        QCOMPARE(monitor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // Left-aligned: the first line starts at the left margin, its end one text width on.
        const QString first = monitor->lineText(0);
        // One average character is allowed for the margin the text widget keeps around its
        // document. Centred text would start far beyond it.
        QVERIFY(monitor->cursorRect(0).left() < monitor->fontMetrics().averageCharWidth());
        // The distance between the cursor before the first and after the last character equals the
        // text's advance only if the line is drawn unwrapped in the widget's own font.
        QCOMPARE(monitor->cursorRect(first.size()).left() - monitor->cursorRect(0).left(),
                 monitor->fontMetrics().horizontalAdvance(first));

        // The lamp starts dark grey.
        QImage lamp(window->control("autosenden")->size(), QImage::Format_RGB32);
        // render() paints into the image without the window being on screen.
        window->control("autosenden")->render(&lamp);
        // The lamp is 375 twips, so 25 pixels, on each side, and the pixel read is the middle one
        // at 12, 12.
        QCOMPARE(lamp.pixelColor(lamp.rect().center()), QColor(0x40, 0x40, 0x40));

        // The timer is set up but must not run before something starts it: a window just built is
        // idle.
        QVERIFY(!window->Timer1().enabled());
        QCOMPARE(window->Timer1().interval(), 300);
        QCOMPARE(window->timerPCComm().interval(), 0);
    }

    // Hidden controls keep their place outside what the operator sees.
    void hiddenOutsideTheirContainers() {
        // 11280 twips are 752 pixels, beyond the client area's 700.
        QVERIFY(window->control("Frame12")->x() >= window->clientArea()->width());
        QWidget* find = window->control("Command1");
        // Command1 begins at 4320 twips, or 288 pixels, in a frame 262 pixels wide. AD_High, the
        // third hidden control, lies within its frame and is therefore not checked here.
        QVERIFY(find->x() >= find->parentWidget()->width());
    }

    // Every caption is readable whole in the fonts of this machine, every list entry whole in
    // its drop-down.
    void textsFit() {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        for (QWidget* w : window->findChildren<QWidget*>()) {
            // Unnamed widgets are inner parts of Qt's controls. isVisibleTo() also leaves out the
            // children of a hidden frame, whose own hidden flag is not set.
            if (w->objectName().isEmpty() || !w->isVisibleTo(window.get())) {
                continue;
            }
            const QFontMetrics fm(w->font());
            const QString name = w->objectName();
            if (auto* button = qobject_cast<QPushButton*>(w)) {
                // Four pixels are kept for the button's edges, two on each side. Command14 is 65
                // pixels wide, so its caption may take 61.
                QVERIFY2(fm.horizontalAdvance(button->text()) + 4 <= w->width(), qPrintable(name));
                // The height is that of the ink actually drawn, not of the font's line, which
                // includes room above and below that a caption may not use.
                QVERIFY2(fm.tightBoundingRect(button->text()).height() + 4 <= w->height(),
                         qPrintable(name));
            } else if (auto* frame = qobject_cast<QGroupBox*>(w)) {
                QVERIFY2(fm.horizontalAdvance(frame->title()) + 10 <= w->width(), qPrintable(name));
            } else if (auto* label = qobject_cast<QLabel*>(w)) {
                QVERIFY2(fm.horizontalAdvance(label->text()) <= w->width(), qPrintable(name));
                QVERIFY2(fm.tightBoundingRect(label->text()).height() <= w->height(),
                         qPrintable(name));
            } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                // The widest and tallest texts a field gets: "错误" and a signed decimal.
                const QRect ink = fm.tightBoundingRect(QStringLiteral("错误-3276.8"));
                // A field 375 twips high is 25 pixels, which leaves 21 for the ink.
                QVERIFY2(ink.height() + 4 <= edit->height(), qPrintable(name));
            } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
                for (int i = 0; i < combo->count(); ++i) {
                    // Measured against the drop-down's minimum width, not the closed control's,
                    // since the open list may be wider than the field.
                    // closedListsShowWholeEntries() looks at the field.
                    QVERIFY2(fm.horizontalAdvance(combo->itemText(i)) <
                                 combo->view()->minimumWidth(),
                             qPrintable(name + ": " + combo->itemText(i)));
                }
            }
        }
    }

    // Every entry of a list shows whole in its closed field as well: no ink in the last column
    // the label may draw in, where a cut entry ("+4~+2(" in the sensor list) runs into it.
    void closedListsShowWholeEntries() {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        for (QComboBox* combo : window->findChildren<QComboBox*>()) {
            // In an editable combo the text belongs to an inner line edit, which scrolls, so a cut
            // there means nothing.
            if (combo->isEditable() || !combo->isVisibleTo(window.get())) {
                continue;
            }
            QStyleOptionComboBox option;
            option.initFrom(combo);
            // The style decides where the text area ends and the arrow begins, so the column to
            // look at is asked of it instead of being computed from the combo's width.
            const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                               QStyle::SC_ComboBoxEditField, combo);
            for (int i = 0; i < combo->count(); ++i) {
                combo->setCurrentIndex(i);
                QImage image(combo->size(), QImage::Format_RGB32);
                combo->render(&image);
                int ink = 0;
                // Two rows at the top and two at the bottom are left out so that the field's
                // border is not counted as text.
                for (int y = field.top() + 2; y <= field.bottom() - 2; ++y) {
                    // QRect::right() is the last column inside the rectangle, so this reads the
                    // one before it. Grey below 128 counts as ink: black text gives 0 and adds
                    // one, a white background gives 255 and adds nothing, and the faint rim of
                    // smoothed letters is mostly let through.
                    ink += qGray(image.pixel(field.right() - 1, y)) < 128 ? 1 : 0;
                }
                // Checked per entry, so the message names the entry that is cut and not just the
                // list.
                QVERIFY2(ink == 0, qPrintable(combo->objectName() + ": " + combo->itemText(i)));
            }
            // Back to no choice, the state the list was built in.
            combo->setCurrentIndex(-1);
        }
    }

    // Visible controls lie inside their frame and cover no sibling.
    void noOverlaps() {
        // The client area and each frame are examined separately, because only widgets with the
        // same parent share coordinates. A control is thus compared with its siblings, never with
        // those in another frame.
        QList<QWidget*> containers{window->clientArea()};
        for (QGroupBox* frame : window->findChildren<QGroupBox*>()) {
            containers << frame;
        }
        for (QWidget* parent : containers) {
            QList<QWidget*> visible;
            for (QWidget* w :
                 parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                // The hidden flag is used because the window is not shown in this test. It leaves
                // out Frame12 and Command1, which lie outside their parents on purpose, but the
                // controls inside Frame12 are still checked against each other.
                if (!w->objectName().isEmpty() && !w->isHidden()) {
                    visible << w;
                }
            }
            for (int i = 0; i < visible.size(); ++i) {
                QVERIFY2(parent->rect().contains(visible[i]->geometry()),
                         qPrintable(visible[i]->objectName()));
                // Starting after i compares each pair once and never a control with itself.
                for (int j = i + 1; j < visible.size(); ++j) {
                    // Touching edges are no overlap. Command23 starts at pixel 498 and is 22 high,
                    // so its last row is 519; the monitor starts at 520 and the two pass. A twip
                    // value one pixel larger for the button would fail.
                    QVERIFY2(
                        !visible[i]->geometry().intersects(visible[j]->geometry()),
                        qPrintable(visible[i]->objectName() + " / " + visible[j]->objectName()));
                }
            }
        }
    }

    void tabOrder() {
        library->addPort(1);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QStringList chain;
        // The chain is a ring without a natural start. Beginning at the monitor makes the result
        // line up with kFocusOrder.
        QWidget* w = window->control("txtMonitor");
        do {
            // The ring links widgets that Tab never stops at, so these are dropped: those whose
            // policy refuses Tab, such as labels, the hidden ones, those in a window of their own,
            // such as a combo's drop-down, and the main window. Being disabled is not a reason to
            // drop one, so cmdClosePort is kept.
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window.get()) &&
                w->window() == window.get() && w != window.get()) {
                chain << w->objectName();
            }
            w = w->nextInFocusChain();
        } while (w != window->control("txtMonitor"));
        // The body runs before this test because the walk starts on the very widget that ends it.
        QStringList expected;
        for (const char* name : kFocusOrder) {
            expected << QString::fromUtf8(name);
        }
        QCOMPARE(chain, expected);
    }

    // Tab walks the chain with the keyboard, skipping the disabled close button and every
    // hidden control, and comes back round to the monitor.
    void tabKeyWalk() {
        library->addPort(1);
        window->show();
        // Active, not just exposed as in the other tests: a window gets keyboard focus only when
        // it is the active one, and focusWidget() could otherwise be null.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QCOMPARE(QApplication::focusWidget(), window->control("txtMonitor"));
        QStringList walked;
        // Of the 53 names, the monitor is the start and cmdClosePort is skipped, which leaves 51
        // stops; one more press returns to the monitor. That makes 52 presses, one less than the
        // list's length.
        for (std::size_t i = 0; i < std::size(kFocusOrder) - 1; ++i) {
            // The focus widget is asked for anew at each step, so a key goes where the last one
            // led. The first press lands in the monitor, a text editor that can be typed in, and
            // the walk gets going only if Tab moves the focus there instead of entering a tab
            // character.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget()->objectName();
        }
        QStringList expected;
        for (const char* name : kFocusOrder) {
            // Wrapped in QByteArray to compare the characters; two `const char*` would compare as
            // addresses.
            if (QByteArray(name) != "txtMonitor" && QByteArray(name) != "cmdClosePort") {
                expected << QString::fromUtf8(name);
            }
        }
        expected << "txtMonitor";
        QCOMPARE(walked, expected);
    }

    void centredOnShow() {
        library->addPort(1);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The available area leaves out taskbars and the like, so the centre may differ from that
        // of the whole screen.
        const QRect area = window->screen()->availableGeometry();
        // One pixel is allowed because the centre of an even size falls between two pixels and is
        // rounded.
        QVERIFY(qAbs(window->geometry().center().x() - area.center().x()) <= 1);
        QVERIFY(qAbs(window->geometry().center().y() - area.center().y()) <= 1);
    }

private:
    // Declared before the library and the window, which are given references to it, so that it is
    // destroyed after them. The tests here never advance it, so virtual time stands still while
    // they run.
    testing::VirtualClock time;
    std::unique_ptr<FakeSerialLibrary> library;
    MemorySettingsStore settings;
    CapturedMessages messages;
    // Last in the class and therefore the first member destroyed, before the settings and messages
    // it was built with.
    std::unique_ptr<frmMain> window;
};

// Creates a QApplication, which widgets, fonts and styles require; the variant without a GUI would
// not do for these tests.
QTEST_MAIN(LayoutTest)
#include "tst_ui_layout.moc"
