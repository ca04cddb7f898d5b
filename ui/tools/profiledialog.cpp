// SPDX-License-Identifier: MIT
#include "ui/tools/profiledialog.h"

#include "client/portchoice.h"
#include "commission/linesettings.h"
#include "commission/record.h"
#include "ui/tools/applywords.h"
#include "ui/tools/commissionwords.h"
#include "ui/tools/datafolder.h"
#include "ui/tools/tablecells.h"
#include "ui/tools/valuenames.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kt26::tools {

// Moves a set of module values between a JSON profile and the module on a lent line. Reads and
// applies finish later: a handler opens the connection, sets the dialog busy and goes on in a
// callback that clears it. Applying checks the record file, reads the module, asks the operator,
// runs the applier and ends in onApplied(), which shows and records the result. The table's rows
// follow the order of the profile's values, so showProfile() must have laid them out before
// showDifferences() fills them. After an apply, now_ takes the place of the lent line's settings.
ProfileDialog::ProfileDialog(LineLoan line, TransportMaker maker, Clock& clock,
                             MessageService& messages, QWidget* parent)
    : QDialog(parent), line_(std::move(line)), messages_(messages),
      connection_(line_.label, FactoryOf(maker, line_.device, line_.label), clock, line_.keys),
      recordPath_(commission::DefaultRecordPath()) {
    setObjectName(QStringLiteral("profileDialog"));
    setWindowTitle(tr("档案"));
    // Behind a raw TCP server or a gateway the line is the server's: a profile that changes it
    // is refused before anything is written, or the module would answer where no one listens.
    const client::PortChoice choice = client::ChoiceOfDevice(line_.device, line_.label);
    // RFC 2217 carries rate, parity and stop bits to the far port, so such a line can follow a
    // change. A choice without an address is left free as well.
    if (choice.address && choice.address->kind != NetworkAddress::Kind::Rfc2217) {
        connection_.setFixedLine(tr("%1 的通信参数由服务器设定").arg(choice.address->text()));
    }
    file_ = new QLabel(tr("未打开档案"), this);
    file_->setObjectName(QStringLiteral("profileFile"));
    // showProfile() fills all four columns; a comparison rewrites only the last two, the module's
    // value and the "≠" mark.
    table_ = new QTableWidget(0, 4, this);
    table_->setObjectName(QStringLiteral("profileTable"));
    table_->setHorizontalHeaderLabels({tr("值"), tr("档案"), tr("模块"), QString()});
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    verify_ = new QCheckBox(tr("每个值写入后立即读回校验"), this);
    verify_->setObjectName(QStringLiteral("profileVerify"));
    verify_->setChecked(true);
    log_ = new QPlainTextEdit(this);
    log_->setObjectName(QStringLiteral("profileLog"));
    log_->setReadOnly(true);
    // The oldest lines drop out of the log past 500; said() has passed them on by then.
    log_->setMaximumBlockCount(500);

    auto* box = new QDialogButtonBox(this);
    // Each button made here also joins buttons_, which setBusy() switches as a group. ActionRole
    // keeps the box from closing the dialog on a click.
    auto add = [&](const QString& text, const char* name, auto handler) {
        QPushButton* b = box->addButton(text, QDialogButtonBox::ActionRole);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, handler);
        buttons_ << b;
        return b;
    };
    add(tr("从模块保存…"), "profileSave", [this] { saveFromModule(); });
    add(tr("打开…"), "profileOpen", [this] { openProfile(); });
    compare_ = add(tr("比较"), "profileCompare", [this] { compare(); });
    apply_ = add(tr("应用"), "profileApply", [this] { apply(); });
    QPushButton* close = box->addButton(QDialogButtonBox::Close);
    close->setText(tr("关闭"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Close is disabled while busy, but Escape and the window's own close still reach done(),
    // which is why stopApply() must cope with a running applier.
    buttons_ << close;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(file_);
    layout->addWidget(table_, 3);
    layout->addWidget(verify_);
    layout->addWidget(log_, 1);
    layout->addWidget(box);
    resize(fontMetrics().averageCharWidth() * 90, fontMetrics().lineSpacing() * 30);
    // Comes last, as it uses compare_ and apply_. With no profile yet, both start disabled.
    setBusy(false);
}

// For a dialog destroyed without being closed. After done() the applier is already gone, so an
// interrupted apply is not recorded twice.
ProfileDialog::~ProfileDialog() {
    stopApply();
}

void ProfileDialog::done(int result) {
    // Never from inside the applier's own signals: nothing of ours closes the dialog there.
    stopApply();
    QDialog::done(result);
}

// Closed in the middle of an apply: the applier stops where it is and nothing more is sent;
// what it wrote is said and recorded now, since the dialog does not wait for its finished().
void ProfileDialog::stopApply() {
    if (applier_ && applier_->running()) {
        // Disconnected before the interrupt, so that onApplied() cannot run as well and record the
        // same apply a second time.
        applier_->disconnect(this);
        applier_->interrupt();
        // A copy, because the applier that made it is destroyed below.
        const commission::ApplyReport report = applier_->report();
        report_ = report;
        say(ApplyWords::message(report));
        record(report);
    }
    // The order matters: first the question still waiting to be asked, then the applier, which
    // works through connection_, then the port itself.
    asking_.reset();
    applier_.reset();
    connection_.close();
}

// Where the module is expected to answer. With a loan at station 1 and an apply that ended at
// station 5, the next read opens at station 5, though line_ still says 1.
commission::ModuleSettings ProfileDialog::at() const {
    return now_.value_or(commission::ModuleSettings{line_.line, line_.station});
}

void ProfileDialog::say(const QString& line) {
    log_->appendPlainText(line);
    emit said(line);
}

void ProfileDialog::setBusy(bool busy) {
    busy_ = busy;
    // Switches compare_ and apply_ along with the rest; the two lines after the loop then hold
    // them back while there is no profile, so they must stay after it.
    for (QPushButton* b : std::as_const(buttons_)) {
        b->setEnabled(!busy);
    }
    compare_->setEnabled(!busy && profile_);
    apply_->setEnabled(!busy && profile_);
}

// Keeps an open connection only while its settings equal at(); after an apply has moved the module
// it is opened anew. On failure it has already told the operator, and callers return before
// setting the dialog busy, since no callback would clear that.
bool ProfileDialog::openConnection() {
    if (connection_.isOpen() && commission::SameSettings(connection_.settings(), at())) {
        return true;
    }
    if (connection_.open(at())) {
        return true;
    }
    say(tr("无法打开 %1: %2").arg(line_.label, connection_.error().detail));
    return false;
}

void ProfileDialog::saveFromModule() {
    const QString folder = DataFolder();
    const QString suggested = QDir(folder).filePath(QStringLiteral("profile.json"));
    // A chooser set through setFileChooser() takes the place of the system's file dialog.
    const QString path = chooseFile_ ? chooseFile_(true, suggested)
                                     : QFileDialog::getSaveFileName(this, tr("保存档案"), suggested,
                                                                    tr("档案 (*.json)"));
    // The path is tested first, so a cancelled choice does not open the port.
    if (path.isEmpty() || !openConnection()) {
        return;
    }
    setBusy(true);
    say(tr("读取模块…"));
    commission::ReadProbed(
        connection_.module(), commission::ProfileEntries(),
        [this, path](const std::vector<client::ValueResult>& readings) {
            // Cleared before the outcome is looked at, so each early return below leaves the
            // buttons usable.
            setBusy(false);
            const commission::ProfileOfModule made =
                commission::ProfileOfReadings(readings, QStringLiteral(KT26_VERSION));
            // Without a profile no file is written. `unread` is then used unchecked: it must name
            // the value that was missing.
            if (!made.profile) {
                say(tr("未保存: 未能读取%1").arg(ValueLabel(*made.unread)));
                return;
            }
            commission::Profile p = *made.profile;
            // In the window's words: the record and the certificate show it as 备注.
            p.comments << tr("读自 %1（%2），%3")
                              .arg(line_.label, ApplyWords::settings(at()),
                                   QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
            // SaveProfile() returns a fault, or nothing on success. profile_ changes only after a
            // good save, so a failed one leaves the earlier profile and its table in place.
            if (const auto why = commission::SaveProfile(path, p)) {
                say(tr("未保存: %1").arg(CommissionWords::fileFault(*why)));
                return;
            }
            profile_ = p;
            profilePath_ = path;
            showProfile();
            say(tr("已保存 %1 个值到 %2").arg(p.values.size()).arg(QDir::toNativeSeparators(path)));
        });
}

void ProfileDialog::openProfile() {
    const QString folder = DataFolder();
    const QString path = chooseFile_ ? chooseFile_(false, folder)
                                     : QFileDialog::getOpenFileName(this, tr("打开档案"), folder,
                                                                    tr("档案 (*.json)"));
    if (path.isEmpty()) {
        return;
    }
    const commission::LoadedProfile loaded = commission::LoadProfile(path, false);
    // A file that does not load leaves the current profile, its path and the table as they were.
    if (!loaded.profile) {
        say(tr("档案有误: %1").arg(CommissionWords::profileFault(loaded.fault)));
        return;
    }
    profile_ = loaded.profile;
    profilePath_ = path;
    showProfile();
    say(tr("已打开 %1").arg(QDir::toNativeSeparators(path)));
    setBusy(false);
}

// Needs profile_ and profilePath_ set. Lays out one row per value, in the profile's order.
void ProfileDialog::showProfile() {
    file_->setText(QDir::toNativeSeparators(profilePath_));
    table_->setRowCount(int(profile_->values.size()));
    int r = 0;
    for (const commission::ProfileValue& v : profile_->values) {
        table_->setItem(r, 0, ReadOnlyCell(ValueLabel(*v.entry)));
        table_->setItem(r, 1, ReadOnlyCell(commission::ShownValue(*v.entry, v.value)));
        // The module's columns are emptied, so an earlier comparison does not stand beside a new
        // profile.
        table_->setItem(r, 2, ReadOnlyCell(QString()));
        table_->setItem(r, 3, ReadOnlyCell(QString()));
        ++r;
    }
    // Leaves the busy state as it is, but lets Compare and Apply become enabled now that there is
    // a profile.
    setBusy(busy_);
}

void ProfileDialog::compare() {
    if (!profile_ || !openConnection()) {
        return;
    }
    // The callback uses profile_ again when the readings arrive; the buttons that could replace it
    // are disabled until then.
    readProfileValues([this](const std::vector<client::ValueResult>& readings) {
        setBusy(false);
        showDifferences(commission::Compare(*profile_, readings), readings);
    });
}

// What the module has of the profile's values, read with the dialog busy meanwhile.
void ProfileDialog::readProfileValues(
    std::function<void(const std::vector<client::ValueResult>&)> then) {
    std::vector<const catalogue::Entry*> entries;
    for (const commission::ProfileValue& v : profile_->values) {
        entries.push_back(v.entry);
    }
    // Set before the read starts, because `then` has the duty of clearing it.
    setBusy(true);
    commission::ReadProbed(connection_.module(), entries, std::move(then));
}

void ProfileDialog::showDifferences(const std::vector<commission::Difference>& differences,
                                    const std::vector<client::ValueResult>& readings) {
    int differing = 0;
    int r = 0;
    // Row r is matched to a difference by position alone, so `differences` must come in the order
    // of the profile's values.
    for (const commission::Difference& d : differences) {
        QString module = tr("（未读取）");
        if (d.module) {
            module = commission::ShownValue(*d.entry, *d.module);
        }
        differing += d.differs() ? 1 : 0;
        table_->setItem(r, 2, ReadOnlyCell(module));
        table_->setItem(r, 3, ReadOnlyCell(d.differs() ? QStringLiteral("≠") : QString()));
        ++r;
    }
    // A failed reading takes precedence over the count: with one value unread and two different,
    // the message tells of the unread value and gives no number, since equality cannot be claimed
    // either way.
    const bool unread = std::any_of(readings.begin(), readings.end(),
                                    [](const client::ValueResult& v) { return !v.ok(); });
    say(unread ? tr("模块在 %1 无应答或有值未能读取").arg(ApplyWords::settings(at()))
        : differing == 0 ? tr("模块的每个值都与档案相同")
                         : tr("%1 个值与档案不同").arg(differing));
}

void ProfileDialog::apply() {
    if (!profile_) {
        return;
    }
    // Station 0 is the Modbus broadcast address, not one module's own. Tested before the port is
    // touched.
    if (at().station == 0) {
        say(tr("应用档案需要模块自己的站地址: 请先在通迅地址中填写（不能为 0）"));
        return;
    }
    const commission::RecordFile record(recordPath_);
    // Checked before the port is opened, so that a module is not changed when the line about it
    // could not be written.
    if (const auto why = record.check()) {
        say(tr("调试记录无法写入，未发送任何内容: %1").arg(CommissionWords::fileFault(*why)));
        return;
    }
    if (!openConnection()) {
        return;
    }
    // The question waits for its answer in a loop of its own: not from inside the client's
    // completion.
    readProfileValues([this](const std::vector<client::ValueResult>& readings) {
        // `readings` is copied, since the reference need not outlive the completion. The dialog
        // stays busy until this call runs, so no other button can start work in between; asking_
        // holds the call so that closing the dialog can drop it.
        asking_ = connection_.clock().callAfter(0, [this, readings] {
            setBusy(false);
            confirmApply(readings);
        });
    });
}

// The values that will change, as the module has them now and as the profile gives them; a
// value that could not be read counts as one that changes. The table shows the comparison
// whatever the answer.
void ProfileDialog::confirmApply(const std::vector<client::ValueResult>& readings) {
    const std::vector<commission::Difference> differences =
        commission::Compare(*profile_, readings);
    showDifferences(differences, readings);
    QStringList changes;
    for (const commission::Difference& d : differences) {
        // Only differing values are listed, each as name, module's value, arrow, profile's value:
        // a limit of 0 in the module and 10 in the profile reads "0 → 10".
        if (d.differs()) {
            changes << QStringLiteral("%1: %2 → %3")
                           .arg(ValueLabel(*d.entry),
                                d.module ? commission::ShownValue(*d.entry, *d.module)
                                         : tr("（未读取）"),
                                commission::ShownValue(*d.entry, d.wanted));
        }
    }
    const QString where = QStringLiteral("%1 (%2)").arg(line_.label, ApplyWords::settings(at()));
    // An empty list still leads to a question, because applying also restarts the module and reads
    // everything back.
    const QString question =
        changes.isEmpty()
            ? tr("模块 %1 的每个值都与档案相同。仍然应用（重启模块并读回每个值）?").arg(where)
            : tr("应用档案将改变模块 %1 的 %2 个值，然后重启模块:\n%3\n\n是否应用?")
                  .arg(where)
                  .arg(changes.size())
                  .arg(changes.join(QLatin1Char('\n')));
    if (!messages_.ask({question, MessageIcon::None, tr("档案")})) {
        say(tr("未应用: 没有写入任何值"));
        return;
    }
    startApply();
}

void ProfileDialog::startApply() {
    commission::ApplyOptions options;
    options.verify = verify_->isChecked();
    if (applier_) {
        applier_.release()->deleteLater(); // its finished() may still be on the stack
    }
    applier_ = std::make_unique<commission::Applier>(connection_, *profile_, options);
    // Both signals are connected before start(), so that no early step or result is missed.
    connect(applier_.get(), &commission::Applier::step, this,
            [this](const commission::ApplyStep& s) { say(ApplyWords::step(s)); });
    connect(applier_.get(), &commission::Applier::finished, this, &ProfileDialog::onApplied);
    setBusy(true);
    say(tr("应用档案到 %1 (%2)…").arg(line_.label, ApplyWords::settings(at())));
    // at() still gives the settings from before the apply; now_ changes only in onApplied().
    applier_->start(at());
}

void ProfileDialog::onApplied(const commission::ApplyReport& report) {
    report_ = report;
    setBusy(false);
    say(ApplyWords::message(report));
    for (const QString& fault : ApplyWords::faults(report)) {
        say(fault);
    }
    // Without new settings in the report, now_ keeps its earlier value and the window is not told
    // of a move.
    if (report.now) {
        now_ = *report.now;
        emit moduleAt(*report.now);
    }
    // Compares the values read after the apply, so the table shows what the module ended up with
    // rather than what was sent.
    showDifferences(commission::Compare(*profile_, report.finalValues), report.finalValues);
    record(report);
}

void ProfileDialog::record(const commission::ApplyReport& report) {
    // An apply that did not learn the module's hardware ID adds no line and says nothing about the
    // record.
    if (report.hardwareId) {
        commission::RecordLine line = commission::NewRecordLine(line_.label);
        commission::TakeProfile(line, profilePath_, *profile_, {});
        // Where the module ended if that is known, otherwise where the apply began.
        line.settings = report.now.value_or(report.start);
        line.hardwareId = report.hardwareId;
        line.values = report.finalValues;
        line.found = report.foundValues;
        // The words as the operator read them; the outcome column says it for programs.
        line.verify = report.verified ? QStringLiteral("verified") : ApplyWords::message(report);
        line.outcome = report.outcome();
        // The module has been dealt with by now, so a failed append is only reported and undoes
        // nothing.
        if (const auto why = commission::RecordFile(recordPath_).append(line)) {
            say(tr("未能记录: %1").arg(CommissionWords::fileFault(*why)));
        } else {
            say(tr("已记录到 %1").arg(QDir::toNativeSeparators(recordPath_)));
        }
    }
}

int ProfileDialog::rows() const {
    return table_->rowCount();
}

// Rows count from 0, in the order of the profile's values; `i` must be below rows().
QStringList ProfileDialog::row(int i) const {
    return RowTexts(*table_, i);
}

} // namespace kt26::tools
