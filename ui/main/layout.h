// SPDX-License-Identifier: MIT
#pragma once
// The main window's controls as data: one row per control, in the order of the window's
// definition. Places and sizes are in twips (15 twips are one pixel at 96 dpi), relative to
// the window's client area or to the containing frame.

#include "ui/main/twips.h"

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace kt26 {

enum class ControlKind {
    Frame,     // QGroupBox
    TextBox,   // QLineEdit, single line, centred text
    MultiLine, // MonitorEdit, the monitor
    Button,    // QPushButton
    DropList,  // QComboBox, pick only
    DropCombo, // QComboBox, editable
    CheckBox,  // QCheckBox
    Label,     // QLabel, centred
    Shape,     // ShapeWidget, a filled circle
    Timer,     // not a widget: comes from the Clock
};

struct ControlRow {
    const char* name;
    ControlKind kind;
    const char* parent; // "" for the window
    const char* text;   // caption, text, or an editable combo's text
    QStringList items;
    const char* tooltip;
    double pointSize; // 0: the window font
    int left, top, width, height;
    bool hidden = false;
    bool bold = false;
    int textColour = -1; // 0x00BBGGRR, -1 for the style's own
};

inline constexpr double kWindowPointSize = 14.25;
inline constexpr int kClientWidthTwips = 10500;
inline constexpr int kClientHeightTwips = 9570;

const std::vector<ControlRow>& LayoutTable();
// Visible controls that take the focus, in Tab order.
const std::vector<const char*>& FocusOrder();

// "宋体" first, then Chinese fonts that render where SimSun is missing.
QFont WindowFont(double pointSize, bool bold = false);

// Lets a narrow list's drop-down show its longest entry whole.
void FitPopupToEntries(QComboBox& list);

// Builds every widget of the table inside `window` (timers excepted), with its texts in the
// current language; returns them by name.
std::map<QString, QWidget*> BuildLayout(QWidget& window);

// Puts up the table's captions, tooltips and list entries in the current language, after a
// change of language. A text that has changed since the layout put it up (a field's value, an
// editable list's text, the monitor's lines) stays; selections and list indexes stay.
void ApplyLayoutTexts(const std::map<QString, QWidget*>& widgets);

// The caption or text that a control shows: frames, buttons, check boxes, labels, text boxes,
// the monitor and lists; nullopt for a control that has none.
std::optional<QString> ControlText(const QWidget& control);
// False for a control that takes no text (a list that is not editable, a shape).
bool SetControlText(QWidget& control, const QString& text);

} // namespace kt26
