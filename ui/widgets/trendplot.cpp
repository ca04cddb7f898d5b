// SPDX-License-Identifier: MIT
#include "ui/widgets/trendplot.h"

#include <QDateTime>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <utility>

namespace kt26 {

namespace {

// Distinct on white, and for the common kinds of colour blindness.
constexpr std::array<QRgb, 8> kColours{0x0072B2, 0xD55E00, 0x009E73, 0xCC79A7,
                                       0x56B4E9, 0xE69F00, 0x000000, 0x999999};
const QColor kMarkColour(0xC0, 0x10, 0x10);
constexpr int kMarkStrip = 5; // px under the plot area for the failure marks

// 1, 2 or 5 times a power of ten, the least step giving at most `ticks` steps over `range`.
double niceStep(double range, int ticks) {
    // The range has to be above zero for the logarithm. A range of 7 with 6 ticks gives raw 1.17
    // and power 1: 1 is too small, so the step is 2, which makes 3.5 steps.
    const double raw = range / std::max(ticks, 1);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= raw) {
            return m * power;
        }
    }
    return 10 * power;
}

int decimalsFor(double step) {
    // Enough decimals to tell steps apart: 0.2 gives 1, 0.05 gives 2. The 1e-9 keeps a rounding
    // error in the logarithm of 0.01 from turning 2 into 3.
    return step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
}

// Steps of the time axis, from a second to a day.
qint64 timeStep(qint64 rangeMs, int ticks) {
    static constexpr std::array<qint64, 16> kSteps{
        1'000,   2'000,   5'000,   10'000,    15'000,    30'000,    60'000,     120'000,
        300'000, 600'000, 900'000, 1'800'000, 3'600'000, 7'200'000, 21'600'000, 86'400'000};
    for (const qint64 step : kSteps) {
        // The first step that gives few enough ticks is taken. Ten minutes with 6 ticks: a step of
        // one minute gives 10, two minutes give 5, so it is two minutes.
        if (rangeMs / step <= ticks) {
            return step;
        }
    }
    // For ranges too long even for days the step stays a day, and there are more than `ticks` of
    // them.
    return kSteps.back();
}

QString timeText(qint64 ms, bool seconds) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(seconds ? QStringLiteral("HH:mm:ss")
                                                               : QStringLiteral("HH:mm"));
}

// A figure for the read-out: as many decimals as it needs, at most three.
QString valueText(double v) {
    QString t = QString::number(v, 'f', 3);
    // 2.500 becomes 2.5 and 100.000 becomes "100."; the point stops the loop there, so the zeros
    // of 100 itself stay, and the point is cut off after it.
    while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')))) {
        t.chop(1);
    }
    if (t.endsWith(QLatin1Char('.'))) {
        t.chop(1);
    }
    return t;
}

} // namespace

TrendPlot::TrendPlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("trendPlot"));
    // Move events then come without a button held down, which the read-out under the mouse needs.
    setMouseTracking(true);
    // Qt does not clear the background for this widget, so paintEvent has to fill the whole of it
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int TrendPlot::addSeries(const QString& name, const QString& unit) {
    Series s;
    s.name = name;
    s.unit = unit;
    // Colours repeat after the eighth series.
    s.colour = QColor(kColours[series_.size() % kColours.size()]);
    series_.push_back(std::move(s));
    update();
    // The index is what addPoint and setSeriesVisible take; it holds until clear().
    return int(series_.size()) - 1;
}

void TrendPlot::clear() {
    series_.clear();
    marks_.clear();
    update();
}

void TrendPlot::addPoint(int series, qint64 ms, double value) {
    // A NaN or an infinite value would spoil the scale worked out in view(), so it is dropped like
    // a point for an unknown series.
    if (series < 0 || std::size_t(series) >= series_.size() || !std::isfinite(value)) {
        return;
    }
    Series& s = series_[std::size_t(series)];
    const Point p{ms, value};
    // Each point goes both to the recent ones, kept as they are, and to the thinned overview.
    // Points have to come in order of time, as eachPoint searches both by halving.
    s.recent.push_back(p);
    if (s.recent.size() > kRecent) {
        s.recent.pop_front();
    }
    addToOverview(s, p);
    // A late point does not turn the clock back.
    setNow(std::max(nowMs_, ms));
}

// Runs of equal length over all the history; when the overview is full, each two runs become
// one of twice the length, keeping the least and greatest of their four points.
void TrendPlot::addToOverview(Series& s, const Point& p) {
    // inRun is 0 at the start of a run, when low and high still belong to the run before and have
    // to be replaced whatever their values.
    if (s.inRun == 0 || p.value < s.low.value) {
        s.low = p;
    }
    if (s.inRun == 0 || p.value > s.high.value) {
        s.high = p;
    }
    if (++s.inRun < s.run) {
        return;
    }
    s.inRun = 0;
    // The earlier of the two goes first, which keeps the overview in order of time. In a run where
    // one point is both least and greatest it is stored twice, so a run takes two entries in any
    // case.
    const bool lowFirst = s.low.ms <= s.high.ms;
    s.overview.push_back(lowFirst ? s.low : s.high);
    s.overview.push_back(lowFirst ? s.high : s.low);
    if (s.overview.size() < kOverview) {
        return;
    }
    std::vector<Point> merged;
    merged.reserve(kOverview / 2);
    // Four entries are two runs. With the values 1, 5, 2, 9 the points 1 and 9 stay, again the
    // earlier one first, so peaks survive however often the history is thinned.
    for (std::size_t i = 0; i + 4 <= s.overview.size(); i += 4) {
        const auto begin = s.overview.begin() + std::ptrdiff_t(i);
        const auto [lo, hi] = std::minmax_element(
            begin, begin + 4, [](const Point& x, const Point& y) { return x.value < y.value; });
        merged.push_back(lo->ms <= hi->ms ? *lo : *hi);
        merged.push_back(lo->ms <= hi->ms ? *hi : *lo);
    }
    s.overview.swap(merged);
    // New runs have to cover as many points as the merged ones do.
    s.run *= 2;
}

template <typename F> void TrendPlot::eachPoint(const Series& s, qint64 from, F&& f) {
    // The time from which the recent points cover everything. Without recent points it is the
    // greatest possible time, so the overview serves the whole range.
    const qint64 wholeFrom =
        s.recent.empty() ? std::numeric_limits<qint64>::max() : s.recent.front().ms;
    if (from < wholeFrom) {
        auto it = std::lower_bound(s.overview.begin(), s.overview.end(), from,
                                   [](const Point& p, qint64 ms) { return p.ms < ms; });
        // One point back, so that a line can start left of the range and reach its edge.
        if (it != s.overview.begin()) {
            --it;
        }
        // The overview stops where the recent points begin, so no stretch of time is visited
        // twice.
        for (; it != s.overview.end() && it->ms < wholeFrom; ++it) {
            // `f` ends the whole walk by returning false, the recent points included.
            if (!f(*it)) {
                return;
            }
        }
    }
    auto it = std::lower_bound(s.recent.begin(), s.recent.end(), from,
                               [](const Point& p, qint64 ms) { return p.ms < ms; });
    // When the range starts before the recent points, the point leading up to it was looked for in
    // the overview above.
    if (it != s.recent.begin() && from >= wholeFrom) {
        --it;
    }
    for (; it != s.recent.end(); ++it) {
        if (!f(*it)) {
            return;
        }
    }
}

void TrendPlot::addMark(qint64 ms, const QString& what, qint64 joinMs) {
    // Looks at the newest four marks rather than the last alone, so different failures that take
    // turns still join their own marks.
    for (auto it = marks_.rbegin(); it != marks_.rend() && it != marks_.rbegin() + 4; ++it) {
        // With joinMs 5,000 and a mark that ended at 10,000, the same failure at 14,000 stretches
        // it and raises its count, while one at 16,000 starts a new mark.
        if (it->what == what && ms >= it->toMs && ms - it->toMs <= joinMs) {
            it->toMs = ms;
            ++it->count;
            setNow(std::max(nowMs_, ms));
            return;
        }
    }
    marks_.push_back({ms, ms, 1, what});
    while (marks_.size() > kMarkCapacity) {
        marks_.pop_front();
    }
    setNow(std::max(nowMs_, ms));
}

void TrendPlot::setNow(qint64 ms) {
    nowMs_ = ms;
    // While paused the time still moves on and points are still taken in; the view stands still,
    // so there is nothing to repaint.
    if (!paused_) {
        update();
    }
}

void TrendPlot::setSpanMs(qint64 ms) {
    // A span of 0 stands for the whole history, see timeRange(); negative values are taken as 0.
    spanMs_ = std::max<qint64>(ms, 0);
    update();
}

void TrendPlot::setPaused(bool paused) {
    // Pausing again while paused keeps the moment of the first pause.
    if (paused && !paused_) {
        pausedAtMs_ = nowMs_;
    }
    paused_ = paused;
    update();
}

QRect TrendPlot::plotArea() const {
    // The margins come from the font: a wide figure on the left, the legend's row on top, and
    // below the strip for the marks with two rows of text, the times and the date.
    const QFontMetrics fm = fontMetrics();
    const int left = fm.horizontalAdvance(QStringLiteral("-00000.00")) + 10;
    const int top = fm.height() + 8;
    const int bottom = fm.height() * 2 + kMarkStrip + 8;
    // At least 10 px each way however small the widget is, as readoutAt divides by the width.
    return QRect(left, top, std::max(width() - left - 12, 10),
                 std::max(height() - top - bottom, 10));
}

std::pair<qint64, qint64> TrendPlot::timeRange() const {
    const qint64 right = paused_ ? pausedAtMs_ : nowMs_;
    qint64 left = right - spanMs_;
    if (spanMs_ == 0) {
        // The left edge is the earliest time found in a series, hidden ones included, or in the
        // oldest mark.
        left = right;
        for (const Series& s : series_) {
            if (!s.overview.empty()) {
                left = std::min(left, s.overview.front().ms);
            }
            if (!s.recent.empty()) {
                left = std::min(left, s.recent.front().ms);
            }
        }
        if (!marks_.empty()) {
            left = std::min(left, marks_.front().fromMs);
        }
    }
    // At least one second wide, so that xOf does not divide by zero when there is a single point
    // or none.
    return {std::min(left, right - 1000), right};
}

TrendPlot::View TrendPlot::view() const {
    View v;
    std::tie(v.left, v.right) = timeRange();
    v.area = plotArea();
    bool any = false;
    double low = 0;
    double high = 0;
    for (const Series& s : series_) {
        if (!s.visible) {
            continue;
        }
        eachPoint(s, v.left, [&](const Point& p) {
            if (p.ms > v.right) {
                return false;
            }
            // eachPoint may start with a point left of the view; it helps to draw the line but
            // must not stretch the scale.
            if (p.ms >= v.left) {
                low = any ? std::min(low, p.value) : p.value;
                high = any ? std::max(high, p.value) : p.value;
                any = true;
            }
            return true;
        });
    }
    if (!any) {
        low = 0;
        high = 1;
    }
    // Room above and below the curves. Equal values have no spread to take 8 % of, so they get 1 %
    // of the value, at least 0.5: a constant 200 gets 2 on each side.
    const double pad = high > low ? (high - low) * 0.08 : std::max(std::abs(high) * 0.01, 0.5);
    const double step = niceStep(high - low + 2 * pad, 6);
    // The bounds are moved outwards to whole steps. Values from 0 to 1 get a pad of 0.08 and a
    // step of 0.2, so the scale runs from -0.2 to 1.2. It can't be empty, which yOf relies on when
    // dividing.
    v.low = std::floor((low - pad) / step) * step;
    v.high = std::ceil((high + pad) / step) * step;
    return v;
}

double TrendPlot::xOf(const View& v, qint64 ms) const {
    return v.area.left() + double(ms - v.left) * v.area.width() / double(v.right - v.left);
}

double TrendPlot::yOf(const View& v, double value) const {
    // Pixels count downwards, so the value is taken off the bottom edge.
    return v.area.bottom() - (value - v.low) * v.area.height() / (v.high - v.low);
}

void TrendPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const View v = view();
    drawAxes(p, v);
    p.save();
    // Series hand over points outside the view as well; the clip keeps their lines off the labels.
    // restore() lifts it again, as marks and legend lie outside this area.
    p.setClipRect(v.area.adjusted(0, -1, 1, 1));
    p.setRenderHint(QPainter::Antialiasing);
    for (const Series& s : series_) {
        if (s.visible) {
            drawSeries(p, v, s);
        }
    }
    p.restore();
    drawMarks(p, v);
    drawLegend(p, v);
    // True without any series as well.
    const bool empty = std::all_of(series_.begin(), series_.end(),
                                   [](const Series& s) { return s.recent.empty(); });
    if (empty && marks_.empty()) {
        p.setPen(Qt::gray);
        p.drawText(v.area, Qt::AlignCenter, tr("尚无读数"));
    }
    if (paused_) {
        p.setPen(QColor(0x80, 0x40, 0x00));
        p.drawText(v.area.adjusted(6, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                   tr("已暂停（仍在读取）"));
    }
    // Drawn last, so that it lies on top of the curves and texts.
    drawReadout(p, v);
}

void TrendPlot::drawAxes(QPainter& p, const View& v) const {
    const QFontMetrics fm = fontMetrics();
    p.setPen(QColor(0xE4, 0xE4, 0xE4));
    const double step = niceStep(v.high - v.low, 6);
    const int decimals = decimalsFor(step);
    QList<std::pair<double, QString>> yLabels;
    for (double y = v.low; y <= v.high + step / 2; y += step) {
        const double at = yOf(v, y);
        p.drawLine(QPointF(v.area.left(), at), QPointF(v.area.right(), at));
        yLabels.append({at, QString::number(y, 'f', decimals)});
    }
    const qint64 range = v.right - v.left;
    // About one label for each 90 px, and no fewer than two asked for.
    const qint64 tstep = timeStep(range, std::max(int(v.area.width()) / 90, 2));
    // Ticks on whole steps of local time.
    const qint64 offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(v.right).offsetFromUtc()) * 1000;
    QList<std::pair<double, QString>> xLabels;
    // The offset is added to round in local time, then taken off again. At UTC+8 with steps of a
    // day, ticks fall on local midnight, 16:00 UTC, instead of 08:00 local time. The plus one puts
    // the first tick right of the left edge.
    for (qint64 t = ((v.left + offsetMs) / tstep + 1) * tstep - offsetMs; t <= v.right;
         t += tstep) {
        const double at = xOf(v, t);
        p.drawLine(QPointF(at, v.area.top()), QPointF(at, v.area.bottom()));
        // Seconds are shown when the step is shorter than a minute; on longer steps they would be
        // the same at each tick.
        xLabels.append({at, timeText(t, tstep < 60'000)});
    }
    p.setPen(Qt::black);
    p.drawRect(v.area);
    for (const auto& [at, text] : std::as_const(yLabels)) {
        p.drawText(QRectF(0, at - fm.height() / 2.0, v.area.left() - 6, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, text);
    }
    // Below the strip where drawMarks paints.
    const double labelTop = v.area.bottom() + kMarkStrip + 3;
    for (const auto& [at, text] : std::as_const(xLabels)) {
        p.drawLine(QPointF(at, v.area.bottom()), QPointF(at, v.area.bottom() + 3));
        p.drawText(QRectF(at - 60, labelTop, 120, fm.height()), Qt::AlignHCenter | Qt::AlignTop,
                   text);
    }
    // The axes' names: the units of the series, and local time with the date of the right
    // edge.
    // A series without a unit is named instead.
    QStringList units;
    for (const Series& s : series_) {
        const QString unit = s.unit.isEmpty() ? s.name : s.unit;
        // Series that share a unit name it once, and hidden ones do not count.
        if (s.visible && !units.contains(unit)) {
            units << unit;
        }
    }
    p.drawText(QRectF(4, 2, width() - 8, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               units.join(QStringLiteral(", ")));
    p.drawText(QRectF(v.area.left(), labelTop + fm.height(), v.area.width(), fm.height()),
               Qt::AlignRight | Qt::AlignTop,
               tr("时间 %1").arg(
                   QDateTime::fromMSecsSinceEpoch(v.right).toString(QStringLiteral("yyyy-MM-dd"))));
}

void TrendPlot::drawSeries(QPainter& p, const View& v, const Series& s) const {
    // From the point before the view to the one after it, so the line reaches the edges; where
    // several points fall on one pixel column only their least and greatest are drawn.
    QPolygonF line;
    // Stands for no column yet, so the first flush draws nothing.
    int column = INT_MIN;
    double lo = 0;
    double hi = 0;
    double last = 0;
    const auto flush = [&] {
        if (column == INT_MIN) {
            return;
        }
        // A column gives up to three points. Values 4, 9, 2, 6 are drawn as 2, 9, 6: the full
        // height of the column, and then the last value, from which the line goes on to the next
        // column.
        line << QPointF(column, yOf(v, lo));
        if (hi != lo) {
            line << QPointF(column, yOf(v, hi));
        }
        if (last != hi) {
            line << QPointF(column, yOf(v, last));
        }
    };
    eachPoint(s, v.left, [&](const Point& point) {
        const int c = int(std::floor(xOf(v, point.ms)));
        if (c != column) {
            flush();
            column = c;
            lo = hi = point.value;
        } else {
            lo = std::min(lo, point.value);
            hi = std::max(hi, point.value);
        }
        last = point.value;
        // The first point beyond the right edge is still taken in before the walk stops, so the
        // line runs on to the edge.
        return point.ms <= v.right;
    });
    // The last column has no later point to flush it.
    flush();
    if (line.isEmpty()) {
        return;
    }
    p.setPen(QPen(s.colour, 1.6));
    // A line needs two points, so a lone one is drawn as a dot.
    if (line.size() == 1) {
        p.setBrush(s.colour);
        p.drawEllipse(line.front(), 2.5, 2.5);
        p.setBrush(Qt::NoBrush);
    } else {
        p.drawPolyline(line);
    }
}

void TrendPlot::drawMarks(QPainter& p, const View& v) const {
    const QRectF strip(v.area.left(), v.area.bottom() + 1, v.area.width(), kMarkStrip);
    for (const Mark& m : marks_) {
        if (m.toMs < v.left || m.fromMs > v.right) {
            continue;
        }
        // Held within the plot's width, and the end is at least 3 px after the start, so a failure
        // of a single moment can be seen: at x 100 it is painted from 99 to 103.
        const double from = std::max(xOf(v, m.fromMs), strip.left());
        const double to = std::min(std::max(xOf(v, m.toMs), from + 3), strip.right());
        p.fillRect(QRectF(from - 1, strip.top(), to - from + 1, strip.height()), kMarkColour);
        // And faintly across the plot, so the failure lines up with the curves.
        p.fillRect(QRectF(from - 1, v.area.top(), to - from + 1, v.area.height()),
                   QColor(0xC0, 0x10, 0x10, 0x22));
    }
}

// A click on a series' entry hides or shows it; a hidden one is drawn grey.
void TrendPlot::drawLegend(QPainter& p, const View& v) {
    const QFontMetrics fm = fontMetrics();
    double x = v.area.right();
    const double y = 2;
    // The rectangles are set anew at each painting; mousePressEvent finds the clicked series by
    // them.
    legend_.assign(series_.size(), QRectF());
    // Laid out from the right edge leftwards starting with the last series, so they read in the
    // order they were added.
    for (std::size_t i = series_.size(); i-- > 0;) {
        const Series& s = series_[i];
        const QString text =
            s.unit.isEmpty() ? s.name : QStringLiteral("%1 (%2)").arg(s.name, s.unit);
        // 22 px before the text for the line sample and 4 px after it.
        const double w = fm.horizontalAdvance(text) + 26;
        x -= w;
        legend_[i] = QRectF(x, y, w, fm.height());
        p.setPen(QPen(s.visible ? s.colour : QColor(Qt::lightGray), 3));
        p.drawLine(QPointF(x + 2, y + fm.height() / 2.0), QPointF(x + 18, y + fm.height() / 2.0));
        p.setPen(s.visible ? QColor(Qt::black) : QColor(Qt::gray));
        p.drawText(QRectF(x + 22, y, w - 22, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}

QStringList TrendPlot::readoutAt(int x) const {
    const View v = view();
    if (x < v.area.left() || x > v.area.right()) {
        return {};
    }
    // The reverse of xOf: pixels from the left edge back to a time.
    const qint64 ms =
        v.left +
        qint64(std::llround((x - v.area.left()) * double(v.right - v.left) / v.area.width()));
    QStringList out{QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss"))};
    // Within 8 px of the mouse, or nothing is said for the series.
    const qint64 near = qint64(8 * double(v.right - v.left) / v.area.width()) + 1;
    for (const Series& s : series_) {
        if (!s.visible) {
            continue;
        }
        const Point* best = nullptr;
        // Starts at the point before the mouse and stops at the first one at or after it, so just
        // the neighbours are compared. On a tie the earlier one stays.
        eachPoint(s, ms, [&](const Point& point) {
            if (!best || std::abs(point.ms - ms) < std::abs(best->ms - ms)) {
                // eachPoint hands over the stored points themselves, not copies, so the address
                // still holds after the walk.
                best = &point;
            }
            return point.ms < ms;
        });
        // `near` is 8 px as time, plus 1 ms against rounding down. Ten minutes over 600 px is
        // 1,000 ms a pixel, so a point up to 8,001 ms away is shown.
        if (best && std::abs(best->ms - ms) <= near) {
            QString line = s.name + QLatin1Char(' ') + valueText(best->value);
            if (!s.unit.isEmpty()) {
                line += QLatin1Char(' ') + s.unit;
            }
            out << line;
        }
    }
    for (const Mark& m : marks_) {
        // A mark covers a stretch of time, so the tolerance is added at both ends.
        if (ms >= m.fromMs - near && ms <= m.toMs + near) {
            out << (m.count > 1 ? QStringLiteral("%1 ×%2").arg(m.what).arg(m.count) : m.what);
        }
    }
    return out;
}

void TrendPlot::drawReadout(QPainter& p, const View& v) const {
    // -1 while the mouse is away, see leaveEvent().
    if (hoverX_ < 0) {
        return;
    }
    const QStringList lines = readoutAt(hoverX_);
    if (lines.isEmpty()) {
        return;
    }
    p.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    p.drawLine(QPointF(hoverX_, v.area.top()), QPointF(hoverX_, v.area.bottom()));
    const QFontMetrics fm = fontMetrics();
    int w = 0;
    for (const QString& l : lines) {
        w = std::max(w, fm.horizontalAdvance(l));
    }
    QRectF box(hoverX_ + 8, v.area.top() + 6, w + 12, double(fm.height() * lines.size() + 8));
    // Too close to the right edge, the box goes to the left of the mouse instead.
    if (box.right() > v.area.right()) {
        box.moveRight(hoverX_ - 8);
    }
    p.setPen(Qt::gray);
    p.setBrush(QColor(255, 255, 240, 235));
    p.drawRect(box);
    p.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i) {
        p.drawText(QRectF(box.left() + 6, box.top() + 4 + i * fm.height(), w + 2, fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
    }
}

void TrendPlot::mouseMoveEvent(QMouseEvent* event) {
    hoverX_ = int(event->position().x());
    update();
}

void TrendPlot::mousePressEvent(QMouseEvent* event) {
    // legend_ dates from the last painting and series_ may have changed since, by clear() for
    // example, so the index is checked against both.
    for (std::size_t i = 0; i < legend_.size() && i < series_.size(); ++i) {
        if (legend_[i].contains(event->position())) {
            setSeriesVisible(int(i), !series_[i].visible);
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void TrendPlot::setSeriesVisible(int series, bool visible) {
    if (series >= 0 && std::size_t(series) < series_.size()) {
        series_[std::size_t(series)].visible = visible;
        update();
    }
}

void TrendPlot::leaveEvent(QEvent* event) {
    hoverX_ = -1;
    update();
    QWidget::leaveEvent(event);
}

void TrendPlot::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        // The texts are translated while painting, so painting again is enough to change the
        // language.
        update();
    }
    QWidget::changeEvent(event);
}

QImage TrendPlot::image() {
    // Made in device pixels: a widget of 400 by 300 at a ratio of 2 gives 800 by 600. The ratio
    // set on the image lets the painting go on in widget coordinates.
    QImage out(size() * devicePixelRatioF(), QImage::Format_RGB32);
    out.setDevicePixelRatio(devicePixelRatioF());
    out.fill(Qt::white);
    // Without the mouse's read-out: what is saved is the trend itself.
    const int hover = std::exchange(hoverX_, -1);
    // Runs paintEvent before it returns, so hoverX_ can be put back right after it.
    render(&out);
    hoverX_ = hover;
    return out;
}

} // namespace kt26
