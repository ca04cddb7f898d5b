// SPDX-License-Identifier: MIT
#include "ui/main/layout.h"

#include "protocol/modulelists.h"
#include "protocol/sensortable.h"
#include "ui/main/texts.h"
#include "ui/widgets/compactstyle.h"
#include "ui/widgets/monitoredit.h"
#include "ui/widgets/popupcombobox.h"
#include "ui/widgets/shapewidget.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kt26 {

namespace {

using K = ControlKind;
using namespace text;

// Keeps the array's order, so an entry's index in the list is also its index in the source array.
// The array's strings are read as UTF-8 up to their terminating zero.
template <std::size_t N> QStringList list(const std::array<const char*, N>& a) {
    QStringList entries;
    for (const char* entry : a) {
        entries.append(QString::fromUtf8(entry));
    }
    return entries;
}

// The same for string views. The length is passed on because a view need not end in a zero byte.
template <std::size_t N> QStringList list(const std::array<std::string_view, N>& a) {
    QStringList entries;
    for (const std::string_view entry : a) {
        entries.append(QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size())));
    }
    return entries;
}

// The rates as decimal digits, in the order of kModuleRates. Both "bt" and "Combt" are filled from
// here, so an index means the same rate in either list, and it can be used to index kModuleRates.
QStringList rateList() {
    QStringList entries;
    for (const ModuleRate& rate : kModuleRates) {
        entries.append(QString::number(rate.rate));
    }
    return entries;
}

// One entry for each row of kSensorTypes, in that order, so the list index is the row number in
// the table.
QStringList sensorList() {
    QStringList entries;
    for (const SensorType& sensor : kSensorTypes) {
        entries.append(
            QString::fromUtf8(sensor.text.data(), static_cast<qsizetype>(sensor.text.size())));
    }
    return entries;
}

} // namespace

// Built once, on the first call, and shared by reference afterwards. A frame's row must stand
// before the rows of the controls in it, because BuildLayout looks the parent up among the widgets
// made so far. Names must be unique, as they are the keys of the widget map. The order also
// decides stacking: of two overlapping siblings, the later row is drawn on top. Texts, tooltips
// and entries are kept here untranslated and are translated each time they are put up, so the rows
// hold good for both languages.
const std::vector<ControlRow>& LayoutTable() {
    static const std::vector<ControlRow> rows{
        // name, kind, parent, text, list, tooltip, pt, left, top, width, height, hidden
        {"Frame10", K::Frame, "", kFramePhysical, {}, "", 10.5, 6960, 2040, 3375, 1335},
        {"Conversion_H", K::TextBox, "Frame10", "", {}, "", 0, 1320, 360, 855, 375},
        {"Command14", K::Button, "Frame10", kUpperRead, {}, "", 9, 2280, 360, 975, 375},
        {"Command15", K::Button, "Frame10", kUpperSet, {}, "", 9, 120, 360, 1095, 375},
        {"Conversion_L", K::TextBox, "Frame10", "", {}, "", 0, 1320, 840, 855, 375},
        {"Command16", K::Button, "Frame10", kLowerRead, {}, "", 9, 2280, 840, 975, 375},
        {"Command17", K::Button, "Frame10", kLowerSet, {}, "", 9, 120, 840, 1095, 375},
        {"Frame14", K::Frame, "", kFrameAd, {}, "", 10.5, 6960, 3480, 3375, 855},
        {"ADCH1", K::TextBox, "Frame14", "", {}, kTipRealTemp, 0, 120, 360, 2055, 375},
        {"Command18", K::Button, "Frame14", kCh1Read, {}, "", 10.5, 2280, 360, 975, 375},
        {"AD_High", K::CheckBox, "Frame14", kBits32, {}, "", 12, 2280, 0, 855, 285, true},
        {"Frame17", K::Frame, "", kFrameAd16P1, {}, "", 10.5, 6960, 4440, 2895, 810},
        {"CH_data16Bit", K::TextBox, "Frame17", "", {}, kTipAd16, 0, 105, 315, 1695, 375},
        {"Command47", K::Button, "Frame17", kRead, {}, "", 0, 1920, 315, 855, 375},
        {"Frame18", K::Frame, "", kFrameAd16P2, {}, "", 10.5, 6960, 5400, 2895, 810},
        {"Command46", K::Button, "Frame18", kRead, {}, "", 0, 1920, 315, 855, 375},
        {"CH_data16BitX2", K::TextBox, "Frame18", "", {}, kTipAd16, 0, 105, 315, 1695, 375},
        {"Command38", K::Button, "", kRestart, {}, "", 0, 9000, 960, 1335, 615},
        {"Command25", K::Button, "", kResetComm, {}, kTipReset, 9, 7320, 1080, 1335, 495},
        {"Frame8", K::Frame, "", kFrameModuleTemp, {}, "", 10.5, 240, 4920, 3135, 855},
        {"Command11", K::Button, "Frame8", kRead, {}, "", 0, 2160, 360, 855, 375},
        {"Module_T", K::TextBox, "Frame8", "1", {}, kTipCelsius, 0, 240, 360, 1695, 375},
        {"Frame6", K::Frame, "", kFrameOffset, {}, "", 10.5, 3600, 4920, 3135, 855},
        {"tadjust", K::TextBox, "Frame6", "0", {}, kTipCelsius, 0, 1080, 360, 855, 375},
        {"Command10", K::Button, "Frame6", kRead, {}, "", 0, 2160, 360, 855, 375},
        {"Command9", K::Button, "Frame6", kSet, {}, "", 0, 120, 360, 855, 375},
        {"Frame3", K::Frame, "", kFrameTemp, {}, "", 10.5, 240, 2040, 3135, 855},
        {"TC", K::TextBox, "Frame3", "", {}, kTipCelsius, 0, 240, 360, 1695, 375},
        {"Command8", K::Button, "Frame3", kRead, {}, "", 0, 2160, 360, 855, 375},
        {"Frame13", K::Frame, "", kFrameSendInterval, {}, "", 10.5, 240, 6840, 3135, 855},
        {"Command27", K::Button, "Frame13", kSet, {}, "", 0, 120, 360, 855, 375},
        {"Command26", K::Button, "Frame13", kRead, {}, "", 0, 2160, 360, 855, 375},
        {"SNEDTIME", K::TextBox, "Frame13", "10", {}, "", 0, 1080, 360, 975, 375},
        {"Frame12", K::Frame, "", kFrameSendProtocol, {}, "", 10.5, 11280, 4080, 3135, 855, true},
        {"Command3", K::Button, "Frame12", kSet, {}, "", 0, 120, 360, 735, 375},
        {"Command24", K::Button, "Frame12", kRead, {}, "", 0, 2280, 360, 735, 375},
        {"protocol", K::DropCombo, "Frame12", kPleaseChoose, list(kProtocols), kTipNo43000, 10.5,
         960, 360, 1215, 330},
        {"Frame2", K::Frame, "", kFrameAutoSend, {}, "", 10.5, 240, 5880, 3135, 855},
        {"Command2", K::Button, "Frame2", kRead, {}, "", 0, 2040, 360, 855, 375},
        {"Command22", K::Button, "Frame2", kClose, {}, "", 0, 1080, 360, 855, 375},
        {"Command19", K::Button, "Frame2", kOpen, {}, "", 0, 120, 360, 855, 375},
        {"Frame15", K::Frame, "", kFrameSlaveAddr, {}, "", 10.5, 4320, 1080, 1215, 810},
        {"Slaveaddr", K::TextBox, "Frame15", "0", {}, kTipSlaveAddr, 0, 105, 315, 975, 375},
        {"Frame11", K::Frame, "", kFrameId, {}, "", 10.5, 4080, 5880, 2655, 810},
        {"random_ID", K::TextBox, "Frame11", "", {}, kTipRandomId, 0, 105, 315, 1455, 375},
        {"Command36", K::Button, "Frame11", kRead, {}, "", 0, 1680, 315, 855, 375},
        // 210 twips (14 px) higher than first drawn, where the monitor covered all but its top 8
        // px.
        {"Command23", K::Button, "", kClear, {}, "", 0, 8880, 7470, 825, 330},
        {"Frame4", K::Frame, "", kFrameSensor, {}, kTipSensorFrame, 10.5, 240, 3960, 3135, 810},
        {"sensor_type", K::DropList, "Frame4", "", sensorList(), kTipSensor, 10.5, 1080, 360, 975,
         330},
        {"Command35", K::Button, "Frame4", kRead, {}, "", 0, 2160, 360, 855, 375},
        {"Command34", K::Button, "Frame4", kSet, {}, "", 0, 120, 360, 855, 375},
        {"Frame23", K::Frame, "", kFrameParity, {}, "", 10.5, 3600, 3960, 3135, 885},
        {"usart_PS", K::DropList, "Frame23", "", list(kParityNames), kTipParity, 10.5, 960, 360,
         1215, 330},
        {"Command55", K::Button, "Frame23", kRead, {}, "", 0, 2280, 360, 735, 375},
        {"Command60", K::Button, "Frame23", kSet, {}, "", 0, 120, 360, 735, 375},
        {"Frame24", K::Frame, "", kFrameStop, {}, "", 10.5, 3600, 3000, 3135, 855},
        {"Command64", K::Button, "Frame24", kSet, {}, "", 0, 120, 360, 735, 375},
        {"Command65", K::Button, "Frame24", kRead, {}, "", 0, 2280, 360, 735, 375},
        {"usart_stop", K::DropList, "Frame24", "", list(kStopBitNames), kTipStop, 10.5, 960, 360,
         1215, 330},
        {"timerPCComm", K::Timer, "", "", {}, "", 0, 0, 0, 0, 0},
        {"Timer1", K::Timer, "", "", {}, "", 0, 0, 0, 0, 0},
        {"Frame7", K::Frame, "", kFrameBaud, {}, "", 10.5, 3600, 2040, 3135, 855},
        {"bt", K::DropList, "Frame7", "", rateList(), kTipNo43000, 10.5, 960, 360, 1215, 330},
        {"Command7", K::Button, "Frame7", kRead, {}, "", 0, 2280, 360, 735, 375},
        {"Command6", K::Button, "Frame7", kSet, {}, "", 0, 120, 360, 735, 375},
        {"txtMonitor", K::MultiLine, "", kMonitorStart, {}, "", 9, 240, 7800, 10050, 1605},
        {"Frame1", K::Frame, "", kFramePort, {}, "", 9, 240, 840, 3930, 1095},
        {"StopBit", K::DropList, "Frame1", "", list(kPcStop), kTipStopBit, 10.5, 2520, 240, 1215,
         330},
        {"Parity", K::DropList, "Frame1", "", list(kPcParity), kTipNo43000, 10.5, 2520, 600, 1215,
         330},
        {"Command1",
         K::Button,
         "Frame1",
         kAutoFind,
         {},
         kTipAutoFind,
         0,
         4320,
         240,
         1335,
         735,
         true},
        {"Combt", K::DropList, "Frame1", "", rateList(), kTipNo43000, 10.5, 1200, 240, 1215, 330},
        {"ComboPort", K::DropList, "Frame1", "", {}, "", 9, 120, 240, 975, 300},
        {"cmdOpenPort", K::Button, "Frame1", kOpen, {}, "", 9, 1440, 585, 585, 345},
        {"cmdClosePort", K::Button, "Frame1", kClose, {}, "", 9, 480, 600, 555, 345},
        {"Frame5", K::Frame, "", kFrameStation, {}, "", 10.5, 240, 3000, 3135, 855},
        {"fhGPRSaddr", K::TextBox, "Frame5", "", {}, "", 0, 1080, 360, 855, 375},
        {"Command20", K::Button, "Frame5", kRead, {}, "", 0, 2160, 360, 855, 375},
        {"Command21", K::Button, "Frame5", kSet, {}, "", 0, 120, 360, 855, 375},
        {"MAV", K::Label, "", "0", {}, "", 21.75, 6960, 6360, 3135, 495},
        {"autosenden", K::Shape, "", "", {}, "", 0, 3480, 6120, 375, 375},
        // Blue: 0xFF0000 read as 0x00BBGGRR.
        {"Label5",
         K::Label,
         "",
         kTitleLabel,
         {},
         "",
         27.75,
         225,
         120,
         9960,
         615,
         false,
         true,
         0xFF0000},
    };
    return rows;
}

// Each name must belong to a widget row of LayoutTable: BuildLayout fetches both ends of each step
// with at(), which throws for an unknown name. Controls that are hidden, or that sit in a hidden
// frame such as "protocol" in "Frame12", are left out. A control that is added or renamed in the
// table has to be changed here as well.
const std::vector<const char*>& FocusOrder() {
    static const std::vector<const char*> order{"txtMonitor",  "Command21",    "Command20",
                                                "Command6",    "Command7",     "fhGPRSaddr",
                                                "bt",          "cmdClosePort", "cmdOpenPort",
                                                "ComboPort",   "Combt",        "Parity",
                                                "StopBit",     "usart_stop",   "Command65",
                                                "Command64",   "Command60",    "Command55",
                                                "usart_PS",    "Command34",    "Command35",
                                                "sensor_type", "Command23",    "Command36",
                                                "random_ID",   "Slaveaddr",    "Command19",
                                                "Command22",   "Command2",     "SNEDTIME",
                                                "Command26",   "Command27",    "Command8",
                                                "TC",          "Command9",     "Command10",
                                                "tadjust",     "Module_T",     "Command11",
                                                "Command25",   "Command38",    "CH_data16BitX2",
                                                "Command46",   "Command47",    "CH_data16Bit",
                                                "Command18",   "ADCH1",        "Command17",
                                                "Command16",   "Conversion_L", "Command15",
                                                "Command14",   "Conversion_H"};
    return order;
}

// Measures the widest entry as it is now and widens only the drop-down, not the closed box. The
// width does not follow later changes, so call this again whenever the entries are replaced or
// renamed, as applyItems does.
void FitPopupToEntries(QComboBox& list) {
    constexpr int kPopupMargin = 16; // the popup's frame and a scroll bar's room
    list.view()->setMinimumWidth(list.view()->sizeHintForColumn(0) + kPopupMargin);
}

QFont WindowFont(double pointSize, bool bold) {
    QFont font;
    // Qt takes the first family it finds. The first two are one font under its English and its
    // Chinese name, since a system may list it under either.
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"),
                      QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC")});
    // The size must be above zero. The 0 that a table row may hold means "the window's size" and
    // is replaced by BuildLayout before it gets here.
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

namespace {

// Red is in the lowest byte, the reverse of Qt's own 0xRRGGBB, so the number cannot be handed to
// QColor as it is. For example 0x0080FF gives red 255, green 128 and blue 0.
QColor fromBgr(int bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// The texts come from ApplyLayoutTexts, in the current language.
QWidget* create(const ControlRow& row, QWidget* parent) {
    // There is no default branch, so a compiler that checks enum switches can point out a new
    // ControlKind that has no case here. The parent given to each widget owns it and deletes it.
    switch (row.kind) {
    case K::Frame:
        return new QGroupBox(parent);
    case K::TextBox: {
        auto* edit = new QLineEdit(parent);
        edit->setAlignment(Qt::AlignCenter);
        return edit;
    }
    case K::MultiLine: {
        auto* monitor = new MonitorEdit(parent);
        // With the bar always there, the width left for text stays the same when the lines outgrow
        // the box.
        monitor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        return monitor;
    }
    case K::Button:
        return new QPushButton(parent);
    case K::DropList:
    // The two kinds of list differ only in whether the text can be edited. SetControlText relies
    // on that flag to decide whether it may write a text.
    case K::DropCombo: {
        auto* combo = new PopupComboBox(parent);
        // The style object is shared between the lists. setStyle does not take ownership, so it
        // has to outlive them.
        combo->setStyle(CompactComboStyle::instance());
        combo->setEditable(row.kind == K::DropCombo);
        combo->addItems(row.items);
        // Adding entries to an empty combo box selects the first one, so this must come after
        // addItems. With index -1 the list starts blank until something is chosen, and an editable
        // one is free to show the text of its row.
        combo->setCurrentIndex(-1);
        return combo;
    }
    case K::CheckBox:
        return new QCheckBox(parent);
    case K::Label: {
        auto* label = new QLabel(parent);
        label->setAlignment(Qt::AlignCenter);
        // Every colour, black (0) included, is zero or above, which is why a negative number can
        // stand for "keep the style's colour".
        if (row.textColour >= 0) {
            // Works on a copy of the label's palette and changes one role, so the other colours
            // still come from the style.
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, fromBgr(row.textColour));
            label->setPalette(palette);
        }
        return label;
    }
    case K::Shape:
        return new ShapeWidget(parent);
    // A timer has no widget. The null result tells BuildLayout to skip the row, so its name never
    // enters the widget map.
    case K::Timer:
        break;
    }
    return nullptr;
}

// What the layout last put up on a control, so that a change of language replaces only that
// and leaves what the operator or a reply has put there since.
constexpr char kShownText[] = "kt26ShownText";
// The same memory for a list: its entries by index, as last translated. It is kept apart from
// kShownText because an editable list has both a text and entries.
constexpr char kShownItems[] = "kt26ShownItems";

// Used both to compare and to set, so the monitor's closing line break is part of the text that is
// remembered. Without it an untouched monitor would not match on the next change of language.
QString layoutText(const ControlRow& row) {
    const QString text = text::Tr(row.text);
    // The monitor's text ends with a line break, as every appended line does.
    return row.kind == K::MultiLine ? text + QLatin1Char('\n') : text;
}

// Replaces a text only if it is still the one the layout put up. "Module_T" starts as "1"; if a
// reply has since made it "25.3", that differs from the remembered "1" and stays. A caption that
// still equals its remembered text gets the new translation.
void applyText(QWidget& widget, const ControlRow& row) {
    const QString now = layoutText(row);
    const QVariant shown = widget.property(kShownText);
    const std::optional<QString> current = ControlText(widget);
    // On the first pass the property is not set yet, so the text goes up without a comparison. A
    // text that is already right is not written again, which spares the control a needless change.
    // A control without a text, such as the shape, gives nullopt and is passed over.
    if (current && *current != now && (!shown.isValid() || *current == shown.toString())) {
        // A pick-only list refuses the text and returns false. That is no error here: what it
        // shows comes from its entries and its index.
        SetControlText(widget, now);
    }
    // Recorded even when the control kept its own text, so the next change compares with the
    // newest translation. If the operator types the original value back, the field counts as
    // untouched again.
    widget.setProperty(kShownText, now);
}

// Renames the entries in place. Clearing and refilling the list would lose the chosen index and
// signal a new selection; setItemText keeps both the index and the number of entries.
void applyItems(QComboBox& list, const ControlRow& row) {
    const QStringList shown = list.property(kShownItems).toStringList();
    QStringList now;
    for (qsizetype i = 0; i < row.items.size(); ++i) {
        // Translates from the table's source text, not from what the list shows, so switching back
        // and forth always starts from the same words.
        now.append(text::Tr(row.items[i].toUtf8().constData()));
        const int entry = static_cast<int>(i);
        // Table and list are matched by index, and table entries beyond the end of the list are
        // passed over. On the first pass the remembered list is empty, so i >= shown.size() holds
        // and each differing entry is replaced. Later an entry is renamed only if it still reads
        // as last put up. "ComboPort" has no entries in the table, so whatever fills it is left
        // alone.
        if (entry < list.count() && list.itemText(entry) != now.last() &&
            (i >= shown.size() || list.itemText(entry) == shown[i])) {
            list.setItemText(entry, now.last());
        }
    }
    // Stored after the loop, because the comparisons above need the previous translation.
    list.setProperty(kShownItems, now);
    // Translated entries have other widths, so the drop-down is measured again with the new ones.
    // This also runs for a list without table entries, over what it holds at that moment.
    FitPopupToEntries(list);
}

} // namespace

// Finds the kind by trying casts in turn. Push buttons and check boxes both answer as
// QAbstractButton. An empty string means a control that can show text but is blank, and nullopt
// one that has no text at all; applyText depends on the difference.
std::optional<QString> ControlText(const QWidget& control) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(&control)) {
        return edit->text();
    }
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        return label->text();
    }
    if (const auto* monitor = qobject_cast<const MonitorEdit*>(&control)) {
        return monitor->toPlainText();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(&control)) {
        // For an editable list this is what stands in its edit field, which need not be one of the
        // entries. For a pick-only list it is the chosen entry, or empty at index -1.
        return combo->currentText();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
        return button->text();
    }
    if (const auto* frame = qobject_cast<const QGroupBox*>(&control)) {
        return frame->title();
    }
    return std::nullopt;
}

// The counterpart of ControlText, but narrower: a pick-only list can be read and not written. It
// fails the isEditable test, matches none of the later casts and ends in the false branch; to
// change what it shows, set its index.
bool SetControlText(QWidget& control, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(&control)) {
        // setText raises textChanged but not textEdited, so handlers can tell a value set by the
        // program from typing.
        edit->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(&control)) {
        label->setText(text);
    } else if (auto* monitor = qobject_cast<MonitorEdit*>(&control)) {
        // Replaces the whole contents and the undo history; it does not append.
        monitor->setPlainText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(&control); combo && combo->isEditable()) {
        combo->setEditText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
        button->setText(text);
    } else if (auto* frame = qobject_cast<QGroupBox*>(&control)) {
        frame->setTitle(text);
    } else {
        return false;
    }
    return true;
}

// Walks the table and not the map, so widgets that are in the map but not in the table stay
// untouched. It serves both the first filling and every later change of language; the properties
// left on the widgets tell the two apart.
void ApplyLayoutTexts(const std::map<QString, QWidget*>& widgets) {
    for (const ControlRow& row : LayoutTable()) {
        const auto it = widgets.find(QString::fromUtf8(row.name));
        // Rows without a widget, such as the timers, are expected here and skipped.
        if (it == widgets.end()) {
            continue;
        }
        QWidget& widget = *it->second;
        applyText(widget, row);
        // Tooltips are replaced without a comparison, so one that was set elsewhere is lost at the
        // next change of language.
        widget.setToolTip(text::Tr(row.tooltip));
        if (auto* list = qobject_cast<QComboBox*>(&widget)) {
            applyItems(*list, row);
        }
    }
}

// Frame captions sit on the frame's border, so that the controls placed just under the
// caption (16 px down in the port frame) are inside the frame, not across its top line.
constexpr char kFrameStyle[] =
    "QGroupBox { border: 2px groove palette(mid); margin-top: 0.5em; }"
    "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px;"
    " padding: 0 2px; }";

// Goes through the table once to make the widgets, then puts up the texts, then links the Tab
// order; the last two steps need the finished map. The widgets belong to their parents, and so in
// the end to `window`. The map holds plain pointers and must not be used after the window is gone.
std::map<QString, QWidget*> BuildLayout(QWidget& window) {
    std::map<QString, QWidget*> widgets;
    window.setFont(WindowFont(kWindowPointSize));
    window.setStyleSheet(QString::fromLatin1(kFrameStyle));
    for (const ControlRow& row : LayoutTable()) {
        // An empty name means the window itself. at() throws std::out_of_range if the frame's row
        // comes later in the table or does not exist.
        QWidget* parent = *row.parent ? widgets.at(QString::fromUtf8(row.parent)) : &window;
        QWidget* widget = create(row, parent);
        if (!widget) {
            continue;
        }
        const QString name = QString::fromUtf8(row.name);
        // The object name equals the map key, so a control can also be found with findChild.
        widget->setObjectName(name);
        // Controls do not take their frame's font: each names its own or the window's.
        widget->setFont(WindowFont(row.pointSize > 0 ? row.pointSize : kWindowPointSize, row.bold));
        // Positions count from the parent's corner. At 15 twips to the pixel, "Command14" at 2280,
        // 360 lies 152 px right and 24 px down inside "Frame10". That frame stands at 464, 136, so
        // the button is at 616, 160 in the window.
        widget->setGeometry(px(row.left), px(row.top), px(row.width), px(row.height));
        // An explicit hide lasts when the window is shown later. The controls in a hidden frame
        // need no flag of their own: they cannot be seen until the frame is.
        widget->setVisible(!row.hidden);
        // Entered at once, because the rows that follow may name this widget as their parent.
        widgets.emplace(name, widget);
    }
    ApplyLayoutTexts(widgets);
    const auto& order = FocusOrder();
    // Starts at 1 because each step links a control to the one before it. setTabOrder places the
    // second widget right after the first, so the pairs must be taken from front to back:
    // "txtMonitor" to "Command21", then "Command21" to "Command20", and so on.
    for (std::size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(widgets.at(QString::fromUtf8(order[i - 1])),
                             widgets.at(QString::fromUtf8(order[i])));
    }
    return widgets;
}

} // namespace kt26
