// SPDX-License-Identifier: MIT
#include "ui/tools/finddialog.h"

#include "commission/linesettings.h"
#include "commission/searchorder.h"
#include "ui/tools/commissionwords.h"
#include "ui/tools/tablecells.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kt26::tools {

namespace {

std::vector<commission::PortSearch> searches(const std::vector<FindPort>& ports,
                                             const TransportMaker& maker) {
    std::vector<commission::PortSearch> out;
    // The list of settings is worked out once and copied into every port's search, so all ports
    // are tried with the same settings in the same order.
    const std::vector<commission::ModuleSettings> tries =
        commission::LineTries(commission::LineSearchOrder());
    for (const FindPort& port : ports) {
        // The factory keeps its own copies of the maker and the port's names, so the search does
        // not depend on the vector passed in.
        out.push_back({port.label, FactoryOf(maker, port.device, port.label), tries});
    }
    return out;
}

} // namespace

FindDialog::FindDialog(std::vector<FindPort> ports, TransportMaker maker, Clock& clock,
                       QWidget* parent)
    : QDialog(parent), ports_(std::move(ports)), maker_(std::move(maker)), clock_(clock) {
    // Object names are set on the dialog and its main widgets so that they can be found by name
    // whatever language the texts are in.
    setObjectName(QStringLiteral("findDialog"));
    setWindowTitle(tr("查找模块"));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("findStatus"));
    status_->setWordWrap(true);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("findProgress"));
    table_ = new QTableWidget(0, 4, this);
    table_->setObjectName(QStringLiteral("findHits"));
    table_->setHorizontalHeaderLabels({tr("串口"), tr("通信参数"), tr("站地址"), tr("硬件ID")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row at most can be selected, which is why currentRow() is enough to tell what 使用 refers
    // to.
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    auto* buttons = new QDialogButtonBox(this);
    use_ = buttons->addButton(tr("使用"), QDialogButtonBox::AcceptRole);
    use_->setObjectName(QStringLiteral("findUse"));
    again_ = buttons->addButton(tr("重新查找"), QDialogButtonBox::ActionRole);
    again_->setObjectName(QStringLiteral("findAgain"));
    cancel_ = buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
    cancel_->setObjectName(QStringLiteral("findCancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(bar_);
    layout->addWidget(table_);
    layout->addWidget(buttons);
    // The size follows the font, about 70 characters by 18 lines, and so fits larger texts.
    resize(fontMetrics().averageCharWidth() * 70, fontMetrics().lineSpacing() * 18);

    // The buttons' own clicks are used and not the box's accepted and rejected signals, so 使用
    // closes the dialog only through choose() and its checks.
    connect(use_, &QPushButton::clicked, this, [this] { choose(table_->currentRow()); });
    connect(again_, &QPushButton::clicked, this, [this] { restart(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { choose(row); });
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { updateButtons(); });
}

FindDialog::~FindDialog() {
    if (finder_) {
        // Disconnected before the stop, so that a signal raised by stopping cannot reach a dialog
        // that is being destroyed.
        finder_->disconnect(this);
        finder_->stop();
    }
}

void FindDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can be shown more than once, after being hidden for example. Only the first showing
    // starts a search by itself; later ones keep the hits.
    if (!started_) {
        started_ = true;
        restart();
    }
}

void FindDialog::restart() {
    // A running search is never replaced; it has to end or be stopped first.
    if (searching()) {
        return;
    }
    hits_.clear();
    table_->setRowCount(0);
    // Old counts would otherwise be added into the new search's sum.
    tries_.clear();
    // A range of 0 to 0 makes the bar show a busy state until the first progress gives a total.
    bar_->setRange(0, 0);
    status_->setText(tr("正在查找…"));
    // Assigning the new finder destroys the one before, and its connections go with it.
    finder_ = std::make_unique<commission::Finder>(searches(ports_, maker_), clock_,
                                                   commission::FindOptions{});
    // Connected before start(), so that signals raised while starting are not missed.
    connect(finder_.get(), &commission::Finder::progress, this, &FindDialog::onProgress);
    connect(finder_.get(), &commission::Finder::found, this, &FindDialog::onFound);
    connect(finder_.get(), &commission::Finder::finished, this, &FindDialog::onFinished);
    finder_->start();
    updateButtons();
}

void FindDialog::onProgress(const commission::FindProgress& progress) {
    // Each port's entry is overwritten with its latest count and the bar shows the sum: 3 of 24 on
    // one port and 5 of 24 on another give 8 of 48. A port joins the total with its first report,
    // so the total may grow.
    tries_[progress.port] = {progress.done, progress.total};
    int done = 0;
    int total = 0;
    for (const auto& [port, count] : tries_) {
        done += count.first;
        total += count.second;
    }
    bar_->setRange(0, total);
    bar_->setValue(done);
    // done + 1 is the number of the try now under way. The time left is rounded up to whole
    // seconds, so 1,000,001 microseconds read as 2 and the last moments never as 0. The text and
    // counts are for the reporting port only.
    status_->setText(tr("正在查找 %1: %2（%3/%4），最多还需 %5 秒")
                         .arg(progress.port, commission::LineText(progress.trying.line))
                         .arg(progress.done + 1)
                         .arg(progress.total)
                         .arg((progress.leftUs + 999'999) / 1'000'000));
}

void FindDialog::onFound(const commission::FindHit& hit) {
    // Hits and table rows are added together and in the same order, so a row number is also the
    // index into hits_. choose() depends on this, and sorting the table would break it.
    hits_.push_back(hit);
    const int row = table_->rowCount();
    table_->insertRow(row);
    table_->setItem(row, 0, ReadOnlyCell(hit.port));
    table_->setItem(row, 1, ReadOnlyCell(commission::LineText(hit.settings.line)));
    table_->setItem(row, 2, ReadOnlyCell(QString::number(hit.settings.station)));
    table_->setItem(row, 3,
                    ReadOnlyCell(hit.hardwareId ? commission::HardwareIdText(*hit.hardwareId)
                                                : QStringLiteral("—")));
    // The first hit is selected at once, so that 使用 has a row to work on when the search ends.
    // Later hits leave the operator's selection alone.
    if (row == 0) {
        table_->selectRow(0);
    }
}

void FindDialog::onFinished() {
    // Sets the bar to full whatever the counts were, which also ends the busy state when no
    // progress ever came.
    bar_->setRange(0, 1);
    bar_->setValue(1);
    QStringList lines;
    lines << (hits_.empty() ? tr("未找到模块。") : tr("找到 %1 个模块。").arg(hits_.size()));
    // Ports that failed are listed under the count, one a line, so that an empty result can be
    // told from a port that could not be searched.
    for (const commission::FindPortFault& f : finder_->portFaults()) {
        lines << CommissionWords::findFault(f);
    }
    status_->setText(lines.join(QLatin1Char('\n')));
    updateButtons();
}

void FindDialog::updateButtons() {
    const bool running = searching();
    // A hit can be used only after the search has ended, when the finder is done with the port.
    use_->setEnabled(!running && table_->currentRow() >= 0 && !hits_.empty());
    again_->setEnabled(!running);
    cancel_->setText(running ? tr("取消") : tr("关闭"));
}

void FindDialog::choose(int row) {
    // Double clicks come here as well, even during a search, so the row and the state are checked
    // again and not left to the button's enabling.
    if (searching() || row < 0 || std::size_t(row) >= hits_.size()) {
        return;
    }
    // The hit is sent out before the dialog closes, while hits_ still holds it.
    emit chosen(hits_[std::size_t(row)]);
    accept();
}

// 取消 while searching stops the search and keeps the dialog; otherwise it closes.
void FindDialog::reject() {
    if (searching()) {
        finder_->stop();
        // Read after stop(), so the note is put in front of whatever status the stop left behind.
        status_->setText(tr("已取消。") + QLatin1Char(' ') + status_->text());
        updateButtons();
        return;
    }
    // Escape and the window's close button also come through reject(), so they too stop a running
    // search first and close the dialog only the second time.
    QDialog::reject();
}

} // namespace kt26::tools
