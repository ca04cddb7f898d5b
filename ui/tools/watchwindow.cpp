// SPDX-License-Identifier: MIT
#include "ui/tools/watchwindow.h"

#include "toolkit/ownfiles.h"
#include "toolkit/wholefile.h"
#include "ui/tools/commissionwords.h"
#include "ui/tools/datafolder.h"
#include "ui/tools/readall.h"
#include "ui/tools/tablecells.h"
#include "ui/tools/valuenames.h"
#include "ui/widgets/trendplot.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace kt26::tools {

namespace {

// Reads the ticked values over its own connection, round after round, and shows them in a table
// and a trend, with an optional CSV log. start() opens the connection, lays out rows and series
// for the chosen values and calls round(), which sends one request for them all. onRound() takes
// the results through the statistics, the log and showValue(), then schedules the next round in
// next_. stop() and lost() end a run the same way: running_ is cleared, the connection and the log
// are closed, and the buttons are renewed. The choice of values and the interval stay fixed during
// a run.
enum Column { kValue, kReading, kTime, kMin, kMax, kMean, kCount, kFailures, kColumns };

constexpr std::int64_t kDefaultIntervalMs = 1000;
constexpr std::int64_t kLongestIntervalMs = 3'600'000;
// The trend's spans: 1, 10 and 60 minutes, and everything kept.
constexpr std::array<qint64, 4> kSpansMs{60'000, 600'000, 3'600'000, 0};

// The size is passed along because a string_view need not end in a zero byte.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The types that get a line in the trend. Values of other types appear in the table and the log,
// and only their failures reach the trend, as marks.
bool plotted(const catalogue::Entry& e) {
    return e.type == catalogue::Type::Tenths || e.type == catalogue::Type::Unsigned ||
           e.type == catalogue::Type::Analog;
}

QString withUnit(const QString& text, const catalogue::Entry& e) {
    return e.unit.empty() ? text : text + QLatin1Char(' ') + qs(e.unit);
}

// Whether nothing more can be sent: the port or its connection is gone.
bool lineGone(client::Failure f) {
    return f == client::Failure::PortLost || f == client::Failure::NotOpen ||
           f == client::Failure::WriteFailed;
}

} // namespace

// The pointers go to the catalogue's own elements, not to copies. The window uses them as keys for
// rows and series, so the same entry must always be the same address.
std::vector<const catalogue::Entry*> WatchWindow::Offered() {
    std::vector<const catalogue::Entry*> out;
    for (const catalogue::Entry& e : catalogue::Entries()) {
        if (e.readable()) {
            out.push_back(&e);
        }
    }
    return out;
}

// Two clocks are kept apart: clock_ times the rounds, and wall_ gives the date and time put on
// readings. The connection is built from line_, since the parameter has been moved from.
WatchWindow::WatchWindow(LineLoan line, TransportMaker maker, Clock& clock, QWidget* parent)
    : QDialog(parent), line_(std::move(line)),
      connection_(line_.label, FactoryOf(maker, line_.device, line_.label), clock, line_.keys),
      clock_(clock), wall_([] { return QDateTime::currentDateTime(); }) {
    setObjectName(QStringLiteral("watchWindow"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);

    valuesBox_ = new QGroupBox(this);
    auto* grid = new QGridLayout(valuesBox_);
    const std::vector<const catalogue::Entry*> offered = Offered();
    constexpr int kPerRow = 5;
    for (std::size_t i = 0; i < offered.size(); ++i) {
        auto* box = new QCheckBox(valuesBox_);
        box->setObjectName(QStringLiteral("watch_") + qs(offered[i]->name));
        box->setToolTip(qs(offered[i]->name));
        // Ticked before the signal is connected: updateLeast() uses the interval box and its
        // label, which are created further down.
        box->setChecked(offered[i]->name == "temperature" ||
                        offered[i]->name == "module_temperature");
        connect(box, &QCheckBox::toggled, this, [this] { updateLeast(); });
        // Five boxes to a row: the seventh, i = 6, goes to row 1, column 1.
        grid->addWidget(box, int(i) / kPerRow, int(i) % kPerRow);
        boxes_.push_back({offered[i], box});
    }

    intervalLabel_ = new QLabel(this);
    interval_ = new QDoubleSpinBox(this);
    interval_->setObjectName(QStringLiteral("watchInterval"));
    // Two decimals are steps of 10 ms, the same steps to which leastIntervalMs() rounds.
    interval_->setDecimals(2);
    interval_->setSingleStep(0.1);
    // Set before the value, and needed for long intervals, as a spin box stops at 99.99 by
    // default.
    interval_->setMaximum(double(kLongestIntervalMs) / 1000);
    interval_->setValue(double(kDefaultIntervalMs) / 1000);
    intervalLabel_->setBuddy(interval_);
    least_ = new QLabel(this);
    least_->setObjectName(QStringLiteral("watchLeast"));
    spanLabel_ = new QLabel(this);
    span_ = new QComboBox(this);
    span_->setObjectName(QStringLiteral("watchSpan"));
    // Empty items, one for each span; retranslate() writes their texts by index.
    for (std::size_t i = 0; i < kSpansMs.size(); ++i) {
        span_->addItem(QString());
    }
    spanLabel_->setBuddy(span_);

    startStop_ = new QPushButton(this);
    startStop_->setObjectName(QStringLiteral("watchStart"));
    pause_ = new QPushButton(this);
    pause_->setObjectName(QStringLiteral("watchPause"));
    pause_->setCheckable(true);
    logButton_ = new QPushButton(this);
    logButton_->setObjectName(QStringLiteral("watchLog"));
    export_ = new QPushButton(this);
    export_->setObjectName(QStringLiteral("watchExport"));
    close_ = new QPushButton(this);
    close_->setObjectName(QStringLiteral("watchClose"));

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("watchStatus"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    table_ = new QTableWidget(0, kColumns, this);
    table_->setObjectName(QStringLiteral("watchTable"));
    table_->verticalHeader()->hide();
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    trend_ = new TrendPlot(this);
    // The empty trend ends now, not at the epoch.
    trend_->setNow(QDateTime::currentMSecsSinceEpoch());

    auto* controls = new QHBoxLayout;
    controls->addWidget(intervalLabel_);
    controls->addWidget(interval_);
    controls->addWidget(least_, 1);
    controls->addWidget(startStop_);
    auto* trendControls = new QHBoxLayout;
    trendControls->addWidget(spanLabel_);
    trendControls->addWidget(span_);
    trendControls->addWidget(pause_);
    trendControls->addStretch(1);
    trendControls->addWidget(logButton_);
    trendControls->addWidget(export_);
    trendControls->addWidget(close_);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(table_);
    split->addWidget(trend_);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(valuesBox_);
    layout->addLayout(controls);
    layout->addWidget(status_);
    layout->addWidget(split, 1);
    layout->addLayout(trendControls);

    // One button for both actions. The result of start() can be dropped here, because a port that
    // does not open is already reported in the status line.
    connect(startStop_, &QPushButton::clicked, this, [this] {
        if (running_) {
            stop();
        } else {
            (void)start();
        }
    });
    // Pausing touches the trend alone; rounds, table and log go on. The caption changes with the
    // state, hence retranslate().
    connect(pause_, &QPushButton::toggled, this, [this](bool on) {
        trend_->setPaused(on);
        retranslate();
    });
    connect(span_, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The index is checked because a combo box reports -1 when it has no current item.
        if (i >= 0 && std::size_t(i) < kSpansMs.size()) {
            trend_->setSpanMs(kSpansMs[std::size_t(i)]);
        }
    });
    connect(logButton_, &QPushButton::clicked, this, [this] {
        if (logging()) {
            stopLog();
        } else {
            (void)startLog();
        }
    });
    connect(export_, &QPushButton::clicked, this, [this] { (void)exportImage(); });
    // Goes through reject() to done(), which stops a run before the dialog closes.
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);

    // The widgets were created without texts, so this comes after the last of them.
    retranslate();
    updateLeast();
    updateButtons();
    setStatus(tr("选择要读取的值和间隔，然后按“开始”。"));
    const QFontMetrics fm = fontMetrics();
    resize(fm.averageCharWidth() * 130, fm.lineSpacing() * 44);
}

WatchWindow::~WatchWindow() {
    // Whoever heard said() may be going too.
    blockSignals(true);
    // Both pending calls hold `this`, so they are let go before the log and the connection are
    // closed.
    next_.reset();
    end_.reset();
    closeLog();
    connection_.close();
}

// Sets every caption from the present state, so it serves a change of language and also each
// change of running, paused or logging.
void WatchWindow::retranslate() {
    setWindowTitle(tr("连续读取 - %1").arg(line_.label));
    valuesBox_->setTitle(tr("读取的值"));
    for (const auto& [entry, box] : boxes_) {
        box->setText(ValueLabel(*entry));
    }
    intervalLabel_->setText(tr("间隔（秒）:"));
    spanLabel_->setText(tr("显示:"));
    // In the order of kSpansMs: the item's index picks the span.
    const std::array<QString, 4> spans{tr("最近 1 分钟"), tr("最近 10 分钟"), tr("最近 60 分钟"),
                                       tr("全部")};
    for (std::size_t i = 0; i < spans.size(); ++i) {
        span_->setItemText(int(i), spans[i]);
    }
    startStop_->setText(running_ ? tr("停止") : tr("开始"));
    pause_->setText(pause_->isChecked() ? tr("继续") : tr("暂停"));
    pause_->setToolTip(tr("冻结趋势图；读取、表格和记录照常进行"));
    logButton_->setText(logging() ? tr("停止记录") : tr("记录到文件…"));
    logButton_->setToolTip(tr("每个读数一行 CSV，逐行写入"));
    export_->setText(tr("导出图像…"));
    close_->setText(tr("关闭"));
    // The labels must follow the order of the Column enumerators, by which the cells are filled.
    table_->setHorizontalHeaderLabels({tr("值"), tr("最新读数"), tr("时间"), tr("最小"), tr("最大"),
                                       tr("平均"), tr("次数"), tr("失败")});
    updateLeast();
}

void WatchWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QDialog::changeEvent(event);
}

// The ticked entries in the order of the boxes, which is the catalogue's. Rows and requests follow
// the same order.
std::vector<const catalogue::Entry*> WatchWindow::chosen() const {
    std::vector<const catalogue::Entry*> out;
    for (const auto& [entry, box] : boxes_) {
        if (box->isChecked()) {
            out.push_back(entry);
        }
    }
    return out;
}

// Replaces the whole choice: a box not named is unticked, and a name without a box is ignored.
void WatchWindow::choose(const std::vector<std::string_view>& names) {
    for (const auto& [entry, box] : boxes_) {
        box->setChecked(std::find(names.begin(), names.end(), entry->name) != names.end());
    }
}

// The shortest interval in which a round of the chosen values fits on this line.
std::int64_t WatchWindow::leastIntervalMs() const {
    const LineSettings& line = line_.line;
    // The time of one character, rounded up so that the estimate is not too short: 10 bits at 9600
    // bit/s are 1041.67 µs and count as 1042. The rate must not be zero.
    const std::int64_t characterUs =
        (std::int64_t(line.bitsPerCharacter()) * 1'000'000 + line.rate - 1) / line.rate;
    // The result is rounded up to 10 ms and is at least that: 123,456 µs becomes 13 hundredths,
    // 130 ms.
    const std::int64_t us = client::LeastRoundUs(chosen(), characterUs);
    // In whole hundredths of a second, as the interval is set.
    return std::max<std::int64_t>((us + 9'999) / 10'000 * 10, 10);
}

// Rounded and not cut off, because a decimal such as 0.29 has no exact binary form and its product
// may fall just below the whole number.
std::int64_t WatchWindow::intervalMs() const {
    return std::llround(interval_->value() * 1000);
}

// The spin box keeps the value within its limits, so a request below the least interval becomes
// the least interval.
void WatchWindow::setIntervalMs(std::int64_t ms) {
    interval_->setValue(double(ms) / 1000);
}

void WatchWindow::updateLeast() {
    const std::int64_t least = leastIntervalMs();
    // Raising the minimum also lifts a shorter interval already set. Unticking values lowers the
    // minimum again, but leaves the interval where it was lifted to.
    interval_->setMinimum(double(least) / 1000);
    least_->setText(tr("最短 %1 秒（%2 bit/s 下读取 %3 个值）")
                        .arg(double(least) / 1000, 0, 'f', 2)
                        .arg(line_.line.rate)
                        .arg(chosen().size()));
    if (startStop_) {
        // While running the button means stop and has to stay usable; otherwise there must be
        // something to read.
        startStop_->setEnabled(running_ || !chosen().empty());
    }
}

void WatchWindow::updateButtons() {
    // Locked during a run, since start() has already fixed the values, their rows and the
    // interval.
    valuesBox_->setEnabled(!running_);
    interval_->setEnabled(!running_);
    startStop_->setEnabled(running_ || !chosen().empty());
    retranslate();
}

// Errors are shown in red; the next ordinary text clears the colour.
void WatchWindow::setStatus(const QString& text, bool bad) {
    statusText_ = text;
    status_->setText(text);
    status_->setStyleSheet(bad ? QStringLiteral("color: #b00000") : QString());
}

QString WatchWindow::status() const {
    return statusText_;
}

// The trend's index for the value, or -1 if it is not plotted or was not part of the last run.
int WatchWindow::seriesOf(const catalogue::Entry& entry) const {
    const auto it = seriesOf_.find(&entry);
    return it == seriesOf_.end() ? -1 : it->second;
}

// Empty for a value that has no row in the table.
QStringList WatchWindow::row(const catalogue::Entry& entry) const {
    const auto it = rowOf_.find(&entry);
    return it == rowOf_.end() ? QStringList() : RowTexts(*table_, it->second);
}

// False when a run is already going, when nothing is ticked, or when the port does not open. Only
// the last puts a message in the status line.
bool WatchWindow::start() {
    if (running_ || chosen().empty()) {
        return false;
    }
    // Opened before anything is cleared, so that a failure leaves the table and trend of the
    // previous run in place.
    if (!connection_.open({line_.line, line_.station})) {
        setStatus(tr("无法打开 %1: %2")
                      .arg(line_.label, connection_.error().detail.isEmpty()
                                            ? connection_.error().device
                                            : connection_.error().detail),
                  true);
        return false;
    }
    // The run works on this copy of the choice, and the row and series maps are built from it.
    watched_ = chosen();
    stats_.clear();
    trend_->clear();
    table_->setRowCount(0);
    rowOf_.clear();
    seriesOf_.clear();
    for (const catalogue::Entry* e : watched_) {
        const int r = table_->rowCount();
        table_->insertRow(r);
        table_->setItem(r, kValue, ReadOnlyCell(ValueLabel(*e)));
        // Every cell is created now, because showValue() writes to the items without checking that
        // they exist.
        for (int c = kReading; c < kColumns; ++c) {
            table_->setItem(r, c, ReadOnlyCell(c == kCount ? QStringLiteral("0") : QString()));
        }
        rowOf_[e] = r;
        if (plotted(*e)) {
            seriesOf_[e] = trend_->addSeries(ValueLabel(*e), qs(e->unit));
        }
    }
    // Never shorter than the line allows. Kept in microseconds, as the clock counts: 1000 ms
    // becomes 1,000,000.
    intervalUs_ = std::max(intervalMs(), leastIntervalMs()) * 1000;
    // Must be set before round(), which returns at once when nothing is running.
    running_ = true;
    rounds_ = 0;
    // The origin for all later rounds: onRound() counts the multiples of the interval from here.
    startUs_ = clock_.nowUs();
    trend_->setNow(wall_().toMSecsSinceEpoch());
    updateButtons();
    setStatus(tr("正在读取 %1，每 %2 秒一次").arg(line_.label).arg(double(intervalUs_) / 1e6));
    emit said(tr("开始: %1 个值，每 %2 秒").arg(watched_.size()).arg(double(intervalUs_) / 1e6));
    round();
    return true;
}

// Rounds start at whole multiples of the interval from the first; one that overran its
// interval is followed by the next multiple.
void WatchWindow::round() {
    next_.reset();
    if (!running_) {
        return;
    }
    // The port can go between two rounds. lost() may be called directly here, as no engine
    // callback is on the stack.
    if (connection_.portLost()) {
        lost(CommissionWords::lost(connection_.loss()));
        return;
    }
    inRound_ = true;
    // Taken once, before the request, so all values of a round share one time in the table, the
    // log and the trend.
    const QDateTime at = wall_();
    connection_.module().readMany(
        watched_,
        [this, at](const std::vector<client::ValueResult>& values) { onRound(at, values); });
}

void WatchWindow::onRound(const QDateTime& at, const std::vector<client::ValueResult>& values) {
    inRound_ = false;
    // Counts finished rounds, with or without failures in them. A round cut short by stop() never
    // gets here and is not counted.
    ++rounds_;
    trend_->setNow(at.toMSecsSinceEpoch());
    bool gone = false;
    for (const client::ValueResult& v : values) {
        // Comes before showValue(), which takes the value's statistics as present.
        stats_.add(v);
        writeLog(client::WatchCsvLine(at, v));
        showValue(at, v);
        gone = gone || lineGone(v.io.failure);
    }
    // The run was ended in the meantime, so no further round is scheduled.
    if (!running_) {
        return;
    }
    if (gone || connection_.portLost()) {
        // Off the engine's stack: stopping closes the connection the engine belongs to.
        const QString why = connection_.portLost()
                                ? CommissionWords::lost(connection_.loss())
                                : ReadAll::FailureText(client::Failure::PortLost);
        end_ = clock_.callAfter(0, [this, why] { lost(why); });
        return;
    }
    const std::int64_t elapsed = clock_.nowUs() - startUs_;
    // The next multiple strictly after now. With an interval of 1 s and 2.3 s elapsed it is 3 s,
    // so the wait is 0.7 s; at exactly 2 s it is also 3 s. Starts missed by a slow round are left
    // out, not made up, and delays do not add up.
    const std::int64_t nextAt = (elapsed / intervalUs_ + 1) * intervalUs_;
    next_ = clock_.callAfter(nextAt - elapsed, [this] { round(); });
}

// Fills one row and adds to the trend. A failure takes the place of the latest reading, while
// minimum, maximum and mean go on showing the run's figures.
void WatchWindow::showValue(const QDateTime& at, const client::ValueResult& v) {
    const auto r = rowOf_.find(v.entry);
    // A value without a row in this run is ignored.
    if (r == rowOf_.end()) {
        return;
    }
    const catalogue::Entry& e = *v.entry;
    const client::Outcome outcome = client::OutcomeOf(v);
    const client::ValueStats& s = *stats_.of(e);
    const auto cell = [this, row = r->second](int column, const QString& text) {
        table_->item(row, column)->setText(text);
    };
    // Gives an empty text while the statistics hold no such figure yet.
    const auto figure = [&e](std::optional<double> value, int extra) {
        return value ? withUnit(client::FigureText(e, *value, extra), e) : QString();
    };
    QTableWidgetItem* reading = table_->item(r->second, kReading);
    if (outcome.ok() && v.reading) {
        QString text = withUnit(QString::fromStdString(v.reading->text), e);
        // Where the reading also has a scaled form, it follows the text after two spaces.
        if (v.reading->scaled) {
            text += QStringLiteral("  ") + QString::fromStdString(*v.reading->scaled);
        }
        reading->setText(text);
        // Puts the normal colour back, as an earlier failure may have left the cell red.
        reading->setForeground(palette().text());
    } else {
        reading->setText(outcomeText(outcome));
        reading->setForeground(QColor(0xB0, 0x00, 0x00));
    }
    cell(kTime, at.toString(QStringLiteral("HH:mm:ss.zzz")));
    cell(kMin, figure(s.min, 0));
    cell(kMax, figure(s.max, 0));
    cell(kMean, figure(s.mean(), 1));
    cell(kCount, QString::number(s.count));
    QStringList failures;
    // Each kind of failure with its count, separated by commas, so that different causes stay
    // apart in the one cell.
    for (const auto& [kind, n] : s.failed) {
        failures << QStringLiteral("%1 ×%2").arg(outcomeText(kind)).arg(n);
    }
    cell(kFailures, failures.join(QStringLiteral(", ")));

    const auto series = seriesOf_.find(v.entry);
    // Only a good reading with a number, of a value that has a series, becomes a point.
    if (outcome.ok() && v.reading && v.reading->number && series != seriesOf_.end()) {
        trend_->addPoint(series->second, at.toMSecsSinceEpoch(), *v.reading->number);
    } else if (!outcome.ok()) {
        // Any failed value leaves a mark, plotted or not, so the mark names the value. The last
        // argument is one and a half intervals in milliseconds: 1,000,000 µs gives 1500.
        trend_->addMark(at.toMSecsSinceEpoch(),
                        ValueLabel(e) + QStringLiteral(": ") + outcomeText(outcome),
                        intervalUs_ * 3 / 2000);
    }
}

// A failure of the exchange comes before the module's status, which is looked at only when the
// exchange succeeded. A good outcome gives an empty text.
QString WatchWindow::outcomeText(const client::Outcome& outcome) const {
    using S = catalogue::Status;
    // The code follows as two hexadecimal digits in capitals: 2 is shown as 02, 10 as 0A.
    if (outcome.failure == client::Failure::Exception) {
        return ReadAll::FailureText(outcome.failure) +
               QStringLiteral(" %1").arg(outcome.exceptionCode, 2, 16, QLatin1Char('0')).toUpper();
    }
    if (outcome.failure != client::Failure::None) {
        return ReadAll::FailureText(outcome.failure);
    }
    switch (outcome.status) {
    case S::Ok:
        return {};
    case S::SensorError:
        return tr("传感器故障");
    case S::OverLimit:
        return tr("超出量程");
    case S::UnknownCode:
        return tr("未知代码");
    case S::OpenCircuit:
        return tr("开路");
    case S::ShortCircuit:
        return tr("短路");
    }
    return {};
}

// Does nothing when no run is going, so done() can call it in every case.
void WatchWindow::stop() {
    if (!running_) {
        return;
    }
    // Cleared before updateButtons(), which reads it for the captions and for unlocking the
    // choices.
    running_ = false;
    inRound_ = false;
    next_.reset();
    end_.reset();
    // A round in flight goes with its engine: nothing of it is shown or logged.
    connection_.close();
    closeLog();
    updateButtons();
    setStatus(tr("已停止: %1 轮").arg(rounds_));
    emit said(tr("停止: %1 轮").arg(rounds_));
}

// The port went away: the reading stops there, the log is closed whole, and why is said.
void WatchWindow::lost(const QString& why) {
    end_.reset();
    if (!running_) {
        return;
    }
    running_ = false;
    next_.reset();
    connection_.close();
    closeLog();
    updateButtons();
    const QString text = tr("读取已停止（%1 轮后）: %2").arg(rounds_).arg(why);
    setStatus(text, true);
    emit said(text);
}

// True if a log is open afterwards, including one that was open already; false when the choice was
// cancelled or the file cannot be written. It does not need a run: lines are added once rounds
// finish.
bool WatchWindow::startLog() {
    if (logging()) {
        return true;
    }
    const QString suggested =
        QDir(DataFolder())
            .filePath(
                QStringLiteral("watch-%1.csv")
                    .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    // The first argument tells a chooser which file is wanted: false for the log, true for the
    // image in exportImage().
    const QString path = chooseFile_
                             ? chooseFile_(false, suggested)
                             : QFileDialog::getSaveFileName(this, tr("记录到文件"), suggested,
                                                            tr("CSV 文件 (*.csv);;所有文件 (*)"));
    if (path.isEmpty()) {
        return false;
    }
    // Asked before any folder is made or the file opened, since opening empties what is there.
    if (const std::optional<QString> why = toolkit::NotARegularFile(path)) {
        setStatus(tr("无法写入 %1: %2").arg(QDir::toNativeSeparators(path), *why), true);
        return false;
    }
    toolkit::MakeFolders(QFileInfo(path).absolutePath());
    log_.setFileName(path);
    // Unbuffered: each line goes to the system as it is written, so a program killed after it
    // loses no line and leaves none half written.
    if (!toolkit::OpenOwnFile(log_,
                              QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) ||
        log_.write(client::WatchCsvHeader().toUtf8()) < 0) {
        // Taken before close(), which can clear the error text.
        const QString why = log_.errorString();
        log_.close();
        setStatus(tr("无法写入 %1: %2").arg(QDir::toNativeSeparators(path), why), true);
        return false;
    }
    // Counts readings; the header line just written is not among them.
    logLines_ = 0;
    retranslate();
    emit said(tr("记录到 %1").arg(QDir::toNativeSeparators(path)));
    return true;
}

void WatchWindow::writeLog(const QString& line) {
    if (!logging()) {
        return;
    }
    const QByteArray bytes = line.toUtf8();
    // A short write counts as a failure just like an error. The log is closed and the remaining
    // lines are dropped, but the reading itself goes on.
    if (log_.write(bytes) != bytes.size()) {
        const QString why = log_.errorString();
        const QString path = log_.fileName();
        log_.close();
        retranslate();
        setStatus(tr("记录已中止，无法写入 %1: %2").arg(QDir::toNativeSeparators(path), why), true);
        return;
    }
    ++logLines_;
}

void WatchWindow::stopLog() {
    closeLog();
}

void WatchWindow::closeLog() {
    if (!logging()) {
        return;
    }
    // Kept for the message, which is sent after the file is closed, together with the number of
    // lines.
    const QString path = log_.fileName();
    log_.close();
    if (logButton_) {
        retranslate();
    }
    emit said(tr("记录已关闭: %1，%2 行").arg(QDir::toNativeSeparators(path)).arg(logLines_));
}

// Saves the trend as PNG, with or without a run going. False when cancelled or not saved.
bool WatchWindow::exportImage() {
    const QString suggested =
        QDir(DataFolder())
            .filePath(
                QStringLiteral("trend-%1.png")
                    .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    const QString path = chooseFile_ ? chooseFile_(true, suggested)
                                     : QFileDialog::getSaveFileName(this, tr("导出图像"), suggested,
                                                                    tr("PNG 图像 (*.png)"));
    if (path.isEmpty()) {
        return false;
    }
    // Encoded in memory first, so that a failed encoding touches no file or folder.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    std::optional<QString> problem;
    if (!trend_->image().save(&buffer, "PNG")) {
        problem = tr("图像编码失败");
    } else {
        toolkit::MakeFolders(QFileInfo(path).absolutePath());
        // Written whole beside it, then renamed over the old one.
        problem = toolkit::WriteWholeFile(path, png);
    }
    if (problem) {
        setStatus(tr("无法保存图像到 %1: %2").arg(QDir::toNativeSeparators(path), *problem), true);
        return false;
    }
    emit said(tr("趋势图已保存到 %1").arg(QDir::toNativeSeparators(path)));
    return true;
}

void WatchWindow::done(int result) {
    // Before the base class, which emits finished(): by then a run has been ended and its
    // connection closed.
    stop();
    QDialog::done(result);
}

} // namespace kt26::tools
