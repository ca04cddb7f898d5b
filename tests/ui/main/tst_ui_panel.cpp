// SPDX-License-Identifier: MIT
// The protocol layer's Panel over the window's widgets.

#include "tests/ui/main/windowfixture.h"
#include "ui/main/widgetmessages.h"
#include "ui/widgets/shapewidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

using namespace kt26;
using namespace kt26::testing;

// Checks the window's Panel interface against the widgets behind it: a test writes through one
// side and reads through the other, both addressed by control name. Before a test, and before each
// data row, init() builds a fixture and loads the window, and cleanup() drops it, so no text or
// selection carries over. Message boxes are tested twice: once as records in f->messages, once as
// a real modal QMessageBox that a timer has to answer.
class PanelTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        f = std::make_unique<WindowFixture>();
        // The port must exist before load(): a window that finds none shows a message of its own,
        // and messages() expects exactly two.
        f->serial.addPort(1);
        f->load();
    }
    void cleanup() { f.reset(); }

    void texts_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("text box") << "TC";
        QTest::newRow("label") << "MAV";
        QTest::newRow("editable combo") << "protocol";
    }
    void texts() {
        QFETCH(QString, control);
        Panel& panel = f->window->panel();
        const std::string name = control.toStdString();
        panel.setText(name, "错误");
        QCOMPARE(panel.text(name), std::string("错误"));
        // The second value must replace the first, not be appended to it.
        panel.setText(name, "-0.5");
        QCOMPARE(panel.text(name), std::string("-0.5"));
    }

    void widgetsShowWhatThePanelSets() {
        Panel& panel = f->window->panel();
        panel.setText("TC", "25.3");
        panel.setText("MAV", "---");
        QCOMPARE(f->text("TC"), QStringLiteral("25.3"));
        QCOMPARE(f->c<QLabel>("MAV")->text(), QStringLiteral("---"));
        // Now the other direction: text put into the widget must come back through the panel, so
        // the panel cannot answer from a copy of what it last set.
        f->setText("Slaveaddr", "12");
        QCOMPARE(panel.text("Slaveaddr"), std::string("12"));
    }

    void lists() {
        Panel& panel = f->window->panel();
        QCOMPARE(panel.listCount("sensor_type"), 20);
        QCOMPARE(panel.listIndex("sensor_type"), -1);
        // The 20 entries have the indexes 0 to 19, so 15 is valid and 20 is the first index past
        // the end.
        panel.setListIndex("sensor_type", 15);
        QCOMPARE(f->c<QComboBox>("sensor_type")->currentText(), QStringLiteral("1~5V"));
        QCOMPARE(panel.listIndex("sensor_type"), 15);
        panel.setListIndex("sensor_type", 20); // no such entry: nothing changes
        QCOMPARE(panel.listIndex("sensor_type"), 15);
        // Unlike 20, -1 is accepted: it clears the selection, which leaves the combo box with an
        // empty text.
        panel.setListIndex("sensor_type", -1);
        QCOMPARE(f->index("sensor_type"), -1);
        QCOMPARE(f->c<QComboBox>("sensor_type")->currentText(), QString());
    }

    void checkBoxAndLamp() {
        Panel& panel = f->window->panel();
        QVERIFY(!panel.checked("AD_High"));
        // Set on the widget itself, so that checked() is seen to read the live state.
        f->c<QCheckBox>("AD_High")->setChecked(true);
        QVERIFY(panel.checked("AD_High"));
        // 1 x 255 in 0x00BBGGRR is pure red.
        panel.setFillColour("autosenden", 255);
        auto* lamp = dynamic_cast<ShapeWidget*>(f->c("autosenden"));
        QCOMPARE(lamp->fillColour(), 255u);
        // Rendering checks the painted colour as well as the stored number: with red and blue
        // swapped, fillColour() would still give 255 but the centre pixel would be blue.
        QImage shot(lamp->size(), QImage::Format_RGB32);
        lamp->render(&shot);
        QCOMPARE(shot.pixelColor(shot.rect().center()), QColor(255, 0, 0));
    }

    void messages() {
        Panel& panel = f->window->panel();
        // An empty caption must be replaced by the program's title, as the first recorded message
        // shows.
        panel.showMessage("复位成功", PanelIcon::None, "");
        panel.showMessage("x", PanelIcon::Information, "警告");
        QCOMPARE(f->messages.shown.size(), std::size_t(2));
        QCOMPARE(f->messages.shown[0], (Message{"复位成功", MessageIcon::None, "KT26调试软件"}));
        QCOMPARE(f->messages.shown[1], (Message{"x", MessageIcon::Information, "警告"}));
    }

    // The program's boxes: modal, OK only, the icon and caption asked for.
    void widgetMessageBoxes_data() {
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("shownIcon");
        QTest::addColumn<QString>("shownCaption");
        QTest::newRow("information")
            << int(MessageIcon::Information) << "警告" << int(QMessageBox::Information) << "警告";
        QTest::newRow("no icon, title")
            << int(MessageIcon::None) << "" << int(QMessageBox::NoIcon) << "KT26调试软件";
    }
    void widgetMessageBoxes() {
        QFETCH(int, icon);
        QFETCH(QString, caption);
        WidgetMessageService service(f->window.get());
        QString text, title;
        // No icon has the value -1 (NoIcon is 0), so the comparison fails if the timer never found
        // a box.
        int shownIcon = -1;
        QMessageBox::StandardButtons buttons;
        bool modal = false;
        // Queued before show(), because the modal box blocks there in its own event loop; the
        // timer fires inside that loop.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Without a box the variables keep their starting values, and the checks after show()
            // fail.
            if (!box) {
                return;
            }
            text = box->text();
            title = box->windowTitle();
            shownIcon = box->icon();
            buttons = box->standardButtons();
            modal = box->isModal();
            // Clicked last: it ends the box and lets show() return, so whatever is wanted from the
            // box has to be copied out before.
            box->button(QMessageBox::Ok)->click();
        });
        service.show({"复位成功", MessageIcon(icon), caption});
        QCOMPARE(text, QStringLiteral("复位成功"));
        QTEST(shownIcon, "shownIcon");
        QTEST(title, "shownCaption");
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(modal);
    }

    // A wrong name is the caller's fault: reported, and harmless.
    void unknownNames() {
        Panel& panel = f->window->panel();
        // Must come before the call. QTest also fails the test if the announced message does not
        // appear, so the report itself is checked.
        QTest::ignoreMessage(QtCriticalMsg, "Panel: no control named Nothing");
        QCOMPARE(panel.text("Nothing"), std::string());
        QTest::ignoreMessage(QtCriticalMsg, "Panel: control TC is of another kind");
        // TC is a text box and has no list, so the answer is the same -1 as for a list with
        // nothing selected.
        QCOMPARE(panel.listIndex("TC"), -1);
    }

private:
    std::unique_ptr<WindowFixture> f;
};

QTEST_MAIN(PanelTest)
#include "tst_ui_panel.moc"
