// SPDX-License-Identifier: MIT
#pragma once
// 模块 → 连续读取…: the chosen values read again and again through the client, at an
// interval the line can carry, while the main window's buttons wait. A table with each
// value's latest reading and its figures since the start, a trend against wall-clock time,
// and a CSV log with every reading (the columns of kt26ctl watch --csv), written line by line.
// Memory stays bounded however long it runs: the trend keeps a bounded buffer, the table only
// the figures; the full history is in the log.

#include "client/watchlog.h"
#include "commission/connection.h"
#include "ui/tools/clientline.h"

#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace kt26 {
class TrendPlot;
}

namespace kt26::tools {

class WatchWindow final : public QDialog {
    Q_OBJECT

public:
    // Asks for a file to write: the log (`image` false) or the trend's PNG. Empty: cancelled.
    using FileChooser = std::function<QString(bool image, const QString& suggested)>;
    using WallClock = std::function<QDateTime()>;

    // The values the window offers: every readable one of the catalogue.
    static std::vector<const catalogue::Entry*> Offered();

    // The module on the window's line; the clock outlives the window.
    WatchWindow(LineLoan line, TransportMaker maker, Clock& clock, QWidget* parent = nullptr);
    ~WatchWindow() override;

    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    // The time of day of the clock's now; the system's by default.
    void setWallClock(WallClock wall) { wall_ = std::move(wall); }

    // As the check boxes: the values read, in the catalogue's order.
    std::vector<const catalogue::Entry*> chosen() const;
    void choose(const std::vector<std::string_view>& names);
    // The least interval the line carries for the chosen values, and the interval set.
    std::int64_t leastIntervalMs() const;
    std::int64_t intervalMs() const;
    void setIntervalMs(std::int64_t ms);

    // 开始 / 停止, 记录到文件…, 导出图像…: as their buttons. start() is false when the port
    // does not open (the status says why).
    bool start();
    void stop();
    bool startLog();
    void stopLog();
    bool exportImage();

    bool running() const { return running_; }
    bool logging() const { return log_.isOpen(); }
    QString logPath() const { return log_.fileName(); }
    std::int64_t logLines() const { return logLines_; }
    int rounds() const { return rounds_; }
    const client::WatchStats& stats() const { return stats_; }
    TrendPlot& trend() const { return *trend_; }
    // The trend's series of an entry, -1 when it has none (a choice has no figures).
    int seriesOf(const catalogue::Entry& entry) const;
    // The table's row of a value: value, latest reading, time, min, max, mean, count, failures.
    QStringList row(const catalogue::Entry& entry) const;
    QString status() const;

    // The port is let go (and the log closed whole) before finished() reaches the window.
    void done(int result) override;

signals:
    // One line for the window's monitor.
    void said(const QString& line);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void updateLeast();
    void updateButtons();
    void setStatus(const QString& text, bool bad = false);
    void round();
    void onRound(const QDateTime& at, const std::vector<client::ValueResult>& values);
    void showValue(const QDateTime& at, const client::ValueResult& v);
    void writeLog(const QString& line);
    void lost(const QString& why);
    void closeLog();
    QString outcomeText(const client::Outcome& outcome) const;

    LineLoan line_;
    commission::Connection connection_;
    Clock& clock_;
    FileChooser chooseFile_;
    WallClock wall_;
    std::vector<const catalogue::Entry*> watched_;
    std::map<const catalogue::Entry*, int> rowOf_;
    std::map<const catalogue::Entry*, int> seriesOf_;
    client::WatchStats stats_;
    bool running_ = false;
    bool inRound_ = false;
    int rounds_ = 0;
    std::int64_t startUs_ = 0;
    std::int64_t intervalUs_ = 0;
    std::unique_ptr<PendingCall> next_;
    std::unique_ptr<PendingCall> end_;
    QFile log_;
    std::int64_t logLines_ = 0;
    QString statusText_;

    std::vector<std::pair<const catalogue::Entry*, QCheckBox*>> boxes_;
    QGroupBox* valuesBox_ = nullptr;
    QLabel* intervalLabel_ = nullptr;
    QDoubleSpinBox* interval_ = nullptr;
    QLabel* least_ = nullptr;
    QLabel* spanLabel_ = nullptr;
    QComboBox* span_ = nullptr;
    QPushButton* startStop_ = nullptr;
    QPushButton* pause_ = nullptr;
    QPushButton* logButton_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* close_ = nullptr;
    QLabel* status_ = nullptr;
    QTableWidget* table_ = nullptr;
    TrendPlot* trend_ = nullptr;
};

} // namespace kt26::tools
