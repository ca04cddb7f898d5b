// SPDX-License-Identifier: MIT
// Every text a technician can see has its English: the translation file is finished and holds
// every marked text of the sources, no Chinese text in the window code goes unmarked, and the
// windows built in English show no Chinese.

#include "app/frmsplash.h"
#include "testing/fakeseriallibrary.h"
#include "toolkit/clock.h"
#include "toolkit/settings.h"
#include "ui/main/frmmain.h"
#include "ui/main/language.h"
#include "ui/widgets/monitoredit.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <memory>
#include <set>

using namespace kt26;

namespace {

const QString kSourceDir = QStringLiteral(KT26_SOURCE_DIR);
const QString kTsFile = kSourceDir + QStringLiteral("/ui/main/i18n/kt26tool_en.ts");
// The folders whose code shows texts; the same list as ui/main/CMakeLists.txt gives lupdate.
const QStringList kTextFolders{QStringLiteral("app"), QStringLiteral("ui"), QStringLiteral("link"),
                               QStringLiteral("port")};

// The language switch names each language in its own words, in either language.
const QStringList kOwnNames{QStringLiteral("中文"), QStringLiteral("语言 / Language")};

bool hasChinese(const QString& text) {
    static const QRegularExpression han(QStringLiteral("[\\x{3400}-\\x{9fff}\\x{ff01}-\\x{ff5e}]"));
    return text.contains(han);
}

struct Entry {
    QString context, source, translation, type;
    bool operator<(const Entry& o) const {
        return std::tie(context, source) < std::tie(o.context, o.source);
    }
};

// An element's text, with lupdate's <byte value="xd"/> for a carriage return read back.
QString elementText(QXmlStreamReader& xml) {
    QString text;
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        xml.readNext();
        if (xml.isCharacters()) {
            text += xml.text();
        } else if (xml.isStartElement()) {
            ++depth;
            if (xml.name() == u"byte") {
                text += QChar(xml.attributes().value(QStringLiteral("value")).toUInt(nullptr, 16));
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    return text;
}

std::vector<Entry> readTs(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("cannot read %s", qPrintable(path));
    }
    std::vector<Entry> entries;
    QXmlStreamReader xml(&file);
    QString context;
    Entry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            entry = Entry{context, {}, {}, {}};
        } else if (xml.name() == u"source") {
            entry.source = elementText(xml);
        } else if (xml.name() == u"translation") {
            entry.type = xml.attributes().value(QStringLiteral("type")).toString();
            entry.translation = elementText(xml);
            entries.push_back(entry);
        }
    }
    if (xml.hasError()) {
        qFatal("%s: %s", qPrintable(path), qPrintable(xml.errorString()));
    }
    return entries;
}

QStringList placeholders(const QString& text) {
    static const QRegularExpression arg(QStringLiteral("%[1-9]"));
    QStringList found;
    for (auto it = arg.globalMatch(text); it.hasNext();) {
        found.append(it.next().captured());
    }
    found.sort();
    found.removeDuplicates();
    return found;
}

// Leading and trailing blanks and line ends: the monitor's lines are built from such pieces.
QString edges(const QString& text) {
    qsizetype head = 0;
    while (head < text.size() && text[head].isSpace()) {
        ++head;
    }
    qsizetype tail = text.size();
    while (tail > head && text[tail - 1].isSpace()) {
        --tail;
    }
    return text.left(head) + QLatin1Char('|') + text.mid(tail);
}

// Every text a widget shows or offers: its caption, tooltip, list entries and their tooltips,
// and the texts of its actions and menus.
QStringList shownTexts(const QWidget& root) {
    QStringList texts{root.windowTitle(), root.toolTip()};
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    for (const QWidget* w : std::as_const(widgets)) {
        texts << w->toolTip() << w->windowTitle() << w->accessibleName();
        if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
            texts << b->text();
        } else if (const auto* g = qobject_cast<const QGroupBox*>(w)) {
            texts << g->title();
        } else if (const auto* l = qobject_cast<const QLabel*>(w)) {
            texts << l->text();
        } else if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
            texts << e->text() << e->placeholderText();
        } else if (const auto* m = qobject_cast<const MonitorEdit*>(w)) {
            texts << m->toPlainText();
        } else if (const auto* c = qobject_cast<const QComboBox*>(w)) {
            texts << c->currentText();
            for (int i = 0; i < c->count(); ++i) {
                texts << c->itemText(i) << c->itemData(i, Qt::ToolTipRole).toString();
            }
        }
    }
    const QList<QAction*> actions = root.findChildren<QAction*>();
    for (const QAction* a : actions) {
        texts << a->text() << a->toolTip() << a->statusTip();
        if (const QMenu* menu = a->menu()) {
            texts << menu->title();
        }
    }
    return texts;
}

void requireNoChinese(const QString& window, const QStringList& texts) {
    for (const QString& t : texts) {
        QVERIFY2(
            !hasChinese(t) || kOwnNames.contains(t),
            qPrintable(window + QStringLiteral(": \"") + t + QStringLiteral("\" has no English")));
    }
}

} // namespace

class TranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(InstallLanguage(Language::Chinese)); }

    // Every entry translated, in English, with the placeholders and the edges of its source.
    void translationFileIsFinished() {
        const std::vector<Entry> entries = readTs(kTsFile);
        QVERIFY(entries.size() > 100);
        for (const Entry& e : entries) {
            const QByteArray where = (e.context + QStringLiteral(": ") + e.source).toUtf8();
            QVERIFY2(e.type.isEmpty(), where + " is " + e.type.toUtf8());
            QVERIFY2(!e.translation.isEmpty(), where + " has no translation");
            QVERIFY2(!hasChinese(e.translation) || kOwnNames.contains(e.source),
                     where + " is translated with Chinese in it");
            QCOMPARE(placeholders(e.translation), placeholders(e.source));
            QCOMPARE(edges(e.translation), edges(e.source));
        }
    }

    // lupdate over today's sources finds exactly the texts that the file holds: a text marked
    // since the file was last updated fails here until it is translated.
    void translationFileHoldsEveryMarkedText() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fresh = dir.filePath(QStringLiteral("fresh.ts"));
        QStringList args{QStringLiteral("-silent"), QStringLiteral("-no-obsolete"),
                         QStringLiteral("-locations"), QStringLiteral("none"),
                         QStringLiteral("-extensions"), QStringLiteral("cpp,h"),
                         // As the build's update_translations target: classes in namespaces
                         // are found through their headers.
                         QStringLiteral("-I"), kSourceDir};
        for (const QString& folder : kTextFolders) {
            args << kSourceDir + QLatin1Char('/') + folder;
        }
        args << QStringLiteral("-ts") << fresh;
        QProcess lupdate;
        lupdate.start(QStringLiteral(KT26_LUPDATE), args);
        QVERIFY(lupdate.waitForFinished(60000));
        QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());

        std::set<Entry> marked, translated;
        for (const Entry& e : readTs(fresh)) {
            marked.insert({e.context, e.source, {}, {}});
        }
        for (const Entry& e : readTs(kTsFile)) {
            translated.insert({e.context, e.source, {}, {}});
        }
        QVERIFY(marked.size() > 100);
        for (const Entry& e : marked) {
            QVERIFY2(translated.count(e) == 1,
                     qPrintable(QStringLiteral("%1: \"%2\" is not in kt26tool_en.ts; run the "
                                               "update_translations target and translate it")
                                    .arg(e.context, e.source)));
        }
        for (const Entry& e : translated) {
            QVERIFY2(marked.count(e) == 1, qPrintable(QStringLiteral("%1: \"%2\" is no longer in "
                                                                     "the sources")
                                                          .arg(e.context, e.source)));
        }
    }

    // A Chinese string literal in the window code is inside a translation mark (tr(),
    // QT_TRANSLATE_NOOP, QCoreApplication::translate) in the same statement, or it is one of
    // the few that are no text for the operator (font names, a measuring sample).
    void chineseLiteralsAreMarked() {
        static const QRegularExpression literal(QStringLiteral("\"(?:[^\"\\\\\\n]|\\\\.)*\""));
        static const QRegularExpression mark(
            QStringLiteral("\\b(?:tr|translate|QT_TRANSLATE_NOOP3?|QT_TR_NOOP|qtTrId)\\s*\\("));
        static const QStringList notForTheOperator{QStringLiteral("\"宋体\""),
                                                   QStringLiteral("\"Ag本软件\"")};
        int checked = 0;
        for (const QString& folder : kTextFolders) {
            QDirIterator it(kSourceDir + QLatin1Char('/') + folder,
                            {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QString code = withoutComments(QString::fromUtf8(file.readAll()));
                for (auto m = literal.globalMatch(code); m.hasNext();) {
                    const QRegularExpressionMatch found = m.next();
                    if (!hasChinese(found.captured()) ||
                        notForTheOperator.contains(found.captured())) {
                        continue;
                    }
                    ++checked;
                    const QString statement = statementBefore(code, found.capturedStart());
                    QVERIFY2(
                        statement.contains(mark),
                        qPrintable(QStringLiteral("%1: %2 is not marked for translation")
                                       .arg(path.mid(kSourceDir.size() + 1), found.captured())));
                }
            }
        }
        QVERIFY(checked > 100);
    }

    // The splash and the main window, built in English, with the monitor's menu open and a
    // port in the list: no Chinese anywhere.
    void windowsInEnglishShowNoChinese() {
        QVERIFY(InstallLanguage(Language::English));
        testing::VirtualClock time;
        auto* splash = new frmSplash(time, [] { return nullptr; });
        const QStringList splashTexts = shownTexts(*splash);
        QVERIFY(splashTexts.contains(QStringLiteral("Copyright")));
        requireNoChinese(QStringLiteral("splash"), splashTexts);
        delete splash;

        FakeSerialLibrary serial(time);
        serial.addPort(1, {QStringLiteral("/dev/pts/7"), QStringLiteral("虚拟模块")});
        MemorySettingsStore settings;
        CapturedMessages messages;
        frmMain window(time, serial, settings, messages);
        window.show();
        const QStringList mainTexts = shownTexts(window);
        QVERIFY(mainTexts.contains(QStringLiteral("Read")));
        QVERIFY(mainTexts.contains(QStringLiteral("/dev/pts/7 (virtual module)")));
        requireNoChinese(QStringLiteral("main window"), mainTexts);
        std::unique_ptr<QMenu> menu(
            window.control<MonitorEdit>(QStringLiteral("txtMonitor"))->createStandardContextMenu());
        requireNoChinese(QStringLiteral("monitor menu"), shownTexts(*menu));
        QVERIFY(!menu->actions().isEmpty());
        for (const Message& m : messages.shown) {
            requireNoChinese(QStringLiteral("message"), {m.text});
        }
        // Message captions are put up in the window's language when shown.
        QVERIFY(!hasChinese(QCoreApplication::translate("frmMain", kAppTitle.toUtf8())));
    }

private:
    static QString withoutComments(const QString& code) {
        static const QRegularExpression comments(
            QStringLiteral("//[^\\n]*|/\\*.*?\\*/|(\"(?:[^\"\\\\\\n]|\\\\.)*\")"),
            QRegularExpression::DotMatchesEverythingOption);
        QString out;
        qsizetype at = 0;
        for (auto m = comments.globalMatch(code); m.hasNext();) {
            const QRegularExpressionMatch found = m.next();
            out += code.mid(at, found.capturedStart() - at);
            // A string literal stays; a comment becomes blanks of its length.
            out += found.capturedLength(1) > 0 ? found.captured(1)
                                               : QString(found.capturedLength(), QLatin1Char(' '));
            at = found.capturedEnd();
        }
        return out + code.mid(at);
    }

    // From the end of the previous statement or block opening to `at`.
    static QString statementBefore(const QString& code, qsizetype at) {
        qsizetype start = at;
        while (start > 0 && code[start - 1] != QLatin1Char(';') &&
               code[start - 1] != QLatin1Char('{') && code[start - 1] != QLatin1Char('}')) {
            --start;
        }
        return code.mid(start, at - start);
    }
};

QTEST_MAIN(TranslationsTest)
#include "tst_translations.moc"
