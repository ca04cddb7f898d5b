// SPDX-License-Identifier: MIT
#pragma once
// A trend of numeric series against wall-clock time, drawn with QPainter: axes with units,
// a time span that scrolls with the newest reading (or everything kept), a read-out under the
// mouse, a pause that freezes the view while points keep coming, and marks on the time axis.
// Our own widget rather than a chart library: Qt Charts is under the GPL version 3 and would
// put the program's binaries under it; this one is MIT like the rest.
//
// Memory is bounded: each series keeps its newest kRecent points whole, and all of its history
// as an overview of at most kOverview points: the least and greatest of each run of points,
// the runs twice as long each time the overview fills. A long watch keeps its shape and every
// peak; the full history belongs in a log file.

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <vector>

namespace kt26 {

class TrendPlot final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::size_t kRecent = 32768;  // points per series kept whole
    static constexpr std::size_t kOverview = 8192; // points per series over all its history
    static constexpr std::size_t kMarkCapacity = 4096;

    struct Point {
        qint64 ms; // since the epoch
        double value;
    };
    // A failure, or several of the same kind close together, on the time axis.
    struct Mark {
        qint64 fromMs;
        qint64 toMs;
        int count;
        QString what;
    };

    explicit TrendPlot(QWidget* parent = nullptr);

    // A series by its name and unit ("实时温度", "°C"); returns its index.
    int addSeries(const QString& name, const QString& unit);
    // Every series and mark gone.
    void clear();
    void addPoint(int series, qint64 ms, double value);
    // Joins the last mark of the same kind when it ended at most `joinMs` before.
    void addMark(qint64 ms, const QString& what, qint64 joinMs);
    // The right edge of the view while it follows: the newest moment known.
    void setNow(qint64 ms);
    // The span shown, ending now; 0 for everything kept.
    void setSpanMs(qint64 ms);
    qint64 spanMs() const { return spanMs_; }
    // While paused the view stays where it was; points and marks are still taken.
    void setPaused(bool paused);
    bool paused() const { return paused_; }

    int seriesCount() const { return int(series_.size()); }
    // As a click on its entry in the legend: a hidden series is left out of the view, its
    // range and the read-out, and still takes its points.
    void setSeriesVisible(int series, bool visible);
    bool seriesVisible(int series) const { return series_[std::size_t(series)].visible; }
    QString seriesName(int series) const { return series_[std::size_t(series)].name; }
    // The newest points, whole.
    const std::deque<Point>& points(int series) const {
        return series_[std::size_t(series)].recent;
    }
    // All of the series' history: the least and greatest point of each run, in time order.
    const std::vector<Point>& overview(int series) const {
        return series_[std::size_t(series)].overview;
    }
    const std::deque<Mark>& marks() const { return marks_; }

    // What the read-out shows with the mouse at x: the time, then each series' nearest point
    // ("实时温度 25.3 °C"), then the marks there.
    QStringList readoutAt(int x) const;
    // The time shown from left to right, in ms since the epoch.
    std::pair<qint64, qint64> timeRange() const;
    QRect plotArea() const;
    // The widget as drawn, for saving as an image.
    QImage image();

    QSize sizeHint() const override { return {640, 280}; }
    QSize minimumSizeHint() const override { return {320, 160}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Series {
        QString name;
        QString unit;
        QColor colour;
        std::deque<Point> recent;
        std::vector<Point> overview; // two points a run: its least and greatest, in time order
        std::size_t run = 1;         // points a run of the overview stands for
        std::size_t inRun = 0;       // points in the run being gathered
        Point low{};
        Point high{};
        bool visible = true;
    };
    // The points to draw between two moments: the overview's before the whole ones.
    template <typename F> static void eachPoint(const Series& s, qint64 from, F&& f);
    static void addToOverview(Series& s, const Point& p);
    struct View {
        qint64 left = 0;
        qint64 right = 0;
        double low = 0;
        double high = 1;
        QRectF area;
    };
    View view() const;
    double xOf(const View& v, qint64 ms) const;
    double yOf(const View& v, double value) const;
    void drawAxes(QPainter& p, const View& v) const;
    void drawSeries(QPainter& p, const View& v, const Series& s) const;
    void drawMarks(QPainter& p, const View& v) const;
    void drawLegend(QPainter& p, const View& v);
    void drawReadout(QPainter& p, const View& v) const;

    std::vector<Series> series_;
    std::deque<Mark> marks_;
    std::vector<QRectF> legend_; // each series' entry, as last drawn
    qint64 nowMs_ = 0;
    qint64 pausedAtMs_ = 0;
    qint64 spanMs_ = 60'000;
    bool paused_ = false;
    int hoverX_ = -1;
};

} // namespace kt26
