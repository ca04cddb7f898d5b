// SPDX-License-Identifier: MIT
#include "ui/widgets/monitortext.h"

#include <algorithm>

namespace kt26 {

namespace {

// A chunk is filled to about 16 KiB, about 700 lines of the log's hex, before the next one is
// started; a longer line gets a chunk of its own size. Lines per chunk are capped too, so
// measuring a chunk's widest line again stays short.
constexpr std::size_t kChunkBytes = 16 * 1024;
constexpr int kChunkLines = 2048;

// UTF-8 of `text`, appended to `out`. Lone surrogates never get here (see storable()).
void appendUtf8(std::string& out, QStringView text) {
    // A surrogate pair is two units and becomes four bytes, so three bytes a unit is room enough
    // for it too.
    const qsizetype n = text.size();
    const std::size_t start = out.size();
    out.resize(start + std::size_t(n) * 3); // UTF-8 takes at most three bytes a unit
    char* p = out.data() + start;
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text[i].unicode();
        if (c < 0x80) {
            *p++ = char(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), text[i + 1].unicode());
            ++i;
        }
        if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *p++ = char(0xE0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
        } else {
            *p++ = char(0xF0 | (c >> 18));
            *p++ = char(0x80 | ((c >> 12) & 0x3F));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
        }
        *p++ = char(0x80 | (c & 0x3F));
    }
    // Cuts off the unused part of the worst-case room; the string keeps its capacity, so a chunk's
    // reserved space stays reserved.
    out.resize(std::size_t(p - out.data()));
}

// Where the first surrogate without its partner is, or -1.
qsizetype loneSurrogate(QStringView text, qsizetype from = 0) {
    const qsizetype n = text.size();
    for (qsizetype i = from; i < n; ++i) {
        const QChar c = text[i];
        // A complete pair is stepped over as one, or its low half would be reported as alone on
        // the next turn.
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            return i;
        }
    }
    return -1;
}

// A lone surrogate has no UTF-8 form: it is kept as U+FFFD, one unit as before, so positions
// stay what the caller counted. Null when `text` can be kept as it is.
QString storable(QStringView text) {
    qsizetype i = loneSurrogate(text);
    if (i < 0) {
        return {};
    }
    QString out = text.toString();
    // The search goes on after each replacement. One unit takes the place of one unit, so no later
    // position moves.
    for (; i >= 0; i = loneSurrogate(out, i + 1)) {
        out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

// Calls `each` with every line of `text`, breaks left out.
template <typename Each> void forEachLine(QStringView text, Each&& each) {
    // Makes one call more than there are breaks: "a\nb" gives "a" and "b", "a\n" gives "a" and an
    // empty line, and empty text gives one empty line.
    qsizetype start = 0;
    for (qsizetype end = text.indexOf(QLatin1Char('\n')); end >= 0;
         end = text.indexOf(QLatin1Char('\n'), start)) {
        each(text.mid(start, end - start));
        start = end + 1;
    }
    each(text.mid(start));
}

} // namespace

// Lines lie end to end in `bytes`, so a line ends where the next one starts, and the last one at
// the end of the bytes.
std::uint32_t MonitorText::Chunk::byteEnd(int i) const {
    return i + 1 < lines() ? starts[std::size_t(i) + 1].byte : std::uint32_t(bytes.size());
}

std::uint32_t MonitorText::Chunk::utf16End(int i) const {
    return i + 1 < lines() ? starts[std::size_t(i) + 1].utf16 : utf16Size;
}

QString MonitorText::Chunk::line(int i) const {
    const std::uint32_t from = starts[std::size_t(i)].byte;
    return QString::fromUtf8(bytes.data() + from, qsizetype(byteEnd(i) - from));
}

MonitorText::MonitorText() {
    // Even empty text is stored as one chunk with one empty line. length(), lineCount() and the
    // chunk searches rely on there being a chunk, as they use chunks_.back() or step back from a
    // search result.
    assign({});
}

qsizetype MonitorText::length() const {
    const Chunk& last = chunks_.back();
    // utf16Size counts a break after the last line that the text does not have, hence the minus
    // one. "ab\nc" has utf16Size 5 and length 4.
    return last.firstPosition + last.utf16Size - 1;
}

int MonitorText::lineCount() const {
    const Chunk& last = chunks_.back();
    return last.firstLine + last.lines();
}

std::size_t MonitorText::chunkOfLine(int line) const {
    const auto it = std::upper_bound(chunks_.begin(), chunks_.end(), line,
                                     [](int l, const Chunk& c) { return l < c.firstLine; });
    return std::size_t(it - chunks_.begin()) - 1;
}

std::size_t MonitorText::chunkOfPosition(qsizetype position) const {
    const auto it =
        std::upper_bound(chunks_.begin(), chunks_.end(), position,
                         [](qsizetype p, const Chunk& c) { return p < c.firstPosition; });
    return std::size_t(it - chunks_.begin()) - 1;
}

qsizetype MonitorText::lineStart(int line) const {
    const Chunk& c = chunks_[chunkOfLine(line)];
    return c.firstPosition + c.starts[std::size_t(line - c.firstLine)].utf16;
}

qsizetype MonitorText::lineLength(int line) const {
    const Chunk& c = chunks_[chunkOfLine(line)];
    const int i = line - c.firstLine;
    return qsizetype(c.utf16End(i) - c.starts[std::size_t(i)].utf16) - 1;
}

QString MonitorText::lineText(int line) const {
    const Chunk& c = chunks_[chunkOfLine(line)];
    return c.line(line - c.firstLine);
}

int MonitorText::lineOf(qsizetype position) const {
    // Positions outside the text count as its start or its end, so the searches below stay in
    // range.
    position = std::clamp<qsizetype>(position, 0, length());
    const Chunk& c = chunks_[chunkOfPosition(position)];
    const auto relative = std::uint32_t(position - c.firstPosition);
    const auto it =
        std::upper_bound(c.starts.begin(), c.starts.end(), relative,
                         [](std::uint32_t p, const LineStart& s) { return p < s.utf16; });
    return c.firstLine + int(it - c.starts.begin()) - 1;
}

QString MonitorText::text(qsizetype from, qsizetype to) const {
    from = std::clamp<qsizetype>(from, 0, length());
    to = std::clamp<qsizetype>(to, from, length());
    QString out;
    out.reserve(to - from);
    int line = lineOf(from);
    for (std::size_t k = chunkOfLine(line); k < chunks_.size() && from < to; ++k) {
        const Chunk& c = chunks_[k];
        for (int i = line - c.firstLine; i < c.lines() && from < to; ++i) {
            const qsizetype start = c.firstPosition + c.starts[std::size_t(i)].utf16;
            const qsizetype end = c.firstPosition + c.utf16End(i) - 1; // at its break
            if (from < end) {
                out += QStringView(c.line(i)).mid(from - start, std::min(to, end) - from);
            }
            // The break sits at `end`, so it is in the range when `to` lies beyond it.
            if (to > end) {
                out += QLatin1Char('\n');
            }
            from = end + 1;
        }
        // The first line of the next chunk, so that `i` starts at 0 there.
        line = c.firstLine + c.lines();
    }
    return out;
}

void MonitorText::assign(QStringView text) {
    const QString safe = storable(text);
    const QStringView stored = safe.isNull() ? text : QStringView(safe);
    chunks_.clear();
    chunks_.push_back(newChunk());
    widest_ = 0;
    // appendLine measures each line as it is stored, so the widest is known without another pass.
    widestKnown_ = true;
    std::size_t k = 0;
    // `k` follows the chunk being filled, as appendLine may start a new one.
    forEachLine(stored, [&](QStringView line) { k = appendLine(k, line); });
    renumberFrom(0);
}

void MonitorText::replace(qsizetype from, qsizetype to, QStringView text) {
    from = std::clamp<qsizetype>(from, 0, length());
    to = std::clamp<qsizetype>(to, from, length());
    const int first = lineOf(from);
    const int last = lineOf(to);
    // Both border lines are copied out here, and `before` and `after` are views of these copies,
    // so they outlive the changes to the chunks. lineStart() too has to be asked before any line
    // is erased.
    const QString firstText = lineText(first);
    const QString lastText = last == first ? firstText : lineText(last);
    const QStringView before = QStringView(firstText).left(from - lineStart(first));
    const QStringView after = QStringView(lastText).mid(to - lineStart(last));
    // A pasted flood is stored from the caller's text as it stands, without a joined copy.
    const QString safe = storable(text);
    const QStringView inserted = safe.isNull() ? text : QStringView(safe);
    if (last > first) {
        eraseLines(first + 1, last - first);
    }
    const qsizetype firstBreak = inserted.indexOf(QLatin1Char('\n'));
    QString line;
    line.reserve(before.size() + (firstBreak < 0 ? inserted.size() + after.size() : firstBreak));
    line.append(before).append(firstBreak < 0 ? inserted : inserted.left(firstBreak));
    if (firstBreak < 0) {
        setLine(first, line.append(after));
        return;
    }
    setLine(first, line);
    insertLines(first + 1, inserted.mid(firstBreak + 1), after);
}

MonitorText::Chunk MonitorText::newChunk() const {
    Chunk c;
    // Reserved in full at once, because appendLine and setLine take the capacity as the limit a
    // chunk may be filled to.
    c.bytes.reserve(kChunkBytes);
    return c;
}

std::size_t MonitorText::appendLine(std::size_t k, QStringView line) {
    // An empty chunk takes a line of any length and grows for it. Otherwise the worst case has to
    // fit: with 16,200 of 16,384 bytes used, a line of 100 units might need 300 more and goes to a
    // new chunk. The new chunk has no line number or position yet; the caller sets them with
    // renumberFrom().
    Chunk* c = &chunks_[k];
    // UTF-8 takes at most three bytes for one UTF-16 unit.
    const bool full =
        c->lines() > 0 && (c->bytes.size() + std::size_t(line.size()) * 3 > c->bytes.capacity() ||
                           c->lines() >= kChunkLines);
    if (full) {
        // This chunk is being left behind, so the spare room in its index is given back.
        c->starts.shrink_to_fit();
        chunks_.insert(chunks_.begin() + qsizetype(k) + 1, newChunk());
        // The insertion may have moved the chunks in memory, so the pointer is taken again.
        c = &chunks_[++k];
    }
    // The start is what the chunk held before this line, so it has to be noted before the bytes
    // and utf16Size grow.
    c->starts.push_back({std::uint32_t(c->bytes.size()), c->utf16Size});
    appendUtf8(c->bytes, line);
    c->utf16Size += std::uint32_t(line.size() + 1);
    noteWidth(*c, widthOf(line));
    return k;
}

void MonitorText::setLine(int line, QStringView text) {
    std::size_t k = chunkOfLine(line);
    int i = line - chunks_[k].firstLine;
    // Encoded apart first: its size decides whether the chunk has to be split.
    std::string utf8;
    appendUtf8(utf8, text);
    {
        const Chunk& c = chunks_[k];
        // The bytes of the chunk's other lines, which stay.
        const std::size_t size = c.bytes.size() - (c.byteEnd(i) - c.starts[std::size_t(i)].byte);
        // A line that outgrows its chunk takes a chunk of its own rather than growing this one.
        if (size + utf8.size() > c.bytes.capacity() && c.lines() > 1) {
            if (i > 0) {
                split(k, i);
                ++k;
                i = 0;
            }
            if (chunks_[k].lines() > 1) {
                split(k, 1);
            }
        }
    }
    // Taken after the splits, which can move the chunks in memory.
    Chunk& c = chunks_[k];
    const std::uint32_t from = c.starts[std::size_t(i)].byte;
    const std::uint32_t to = c.byteEnd(i);
    // Old length and width have to be read before the bytes are overwritten.
    const qsizetype oldLength = qsizetype(c.utf16End(i) - c.starts[std::size_t(i)].utf16) - 1;
    const int oldWidth = oldLength > 0 && width_ ? widthOf(c.line(i)) : 0;
    c.bytes.replace(from, to - from, utf8);
    const auto byteDelta = std::uint32_t(utf8.size() - (to - from)); // wraps, and back
    const auto utf16Delta = std::uint32_t(text.size() - oldLength);  // likewise
    // Later lines in the chunk shift by the change in size. A line going from 5 bytes to 3 has a
    // delta of 2^32 - 2, and adding that to an unsigned 32-bit start lowers it by 2.
    for (std::size_t j = std::size_t(i) + 1; j < c.starts.size(); ++j) {
        c.starts[j].byte += byteDelta;
        c.starts[j].utf16 += utf16Delta;
    }
    c.utf16Size += utf16Delta;
    const int width = widthOf(text);
    // A narrower line matters to the stored widths where it reached the maximum; then the maximum
    // is marked unknown and widest() measures again. Otherwise the stored values still hold.
    if (width < oldWidth) {
        // It may have been the widest line.
        if (oldWidth >= c.widest) {
            c.widestKnown = false;
        }
        if (oldWidth >= widest_) {
            widestKnown_ = false;
        }
    } else {
        noteWidth(c, width);
    }
    renumberFrom(k);
}

void MonitorText::insertLines(int at, QStringView lines, QStringView tail) {
    // For `at` equal to the line count the lines go on at the end of the last chunk. Otherwise the
    // steps below find or make a chunk that ends right before line `at`, so that appendLine can be
    // used for the middle of the text as well.
    std::size_t k = chunks_.size() - 1;
    if (at < lineCount()) {
        k = chunkOfLine(at);
        const int i = at - chunks_[k].firstLine;
        if (i > 0) {
            split(k, i);
        } else if (k > 0) {
            // Line `at` opens its chunk, so the new lines go to the end of the chunk before.
            --k;
        } else {
            // Nothing comes before the first line, so an empty chunk is put there; appendLine
            // below gives it its first line.
            chunks_.insert(chunks_.begin(), newChunk());
        }
    }
    const std::size_t first = k;
    const qsizetype lastBreak = lines.lastIndexOf(QLatin1Char('\n'));
    if (lastBreak >= 0) {
        // The text after the last break is left out here, since it has to be joined with `tail`
        // before it is stored.
        forEachLine(lines.left(lastBreak), [&](QStringView line) { k = appendLine(k, line); });
    }
    const QStringView last = lines.mid(lastBreak + 1);
    if (tail.isEmpty()) {
        k = appendLine(k, last);
    } else {
        appendLine(k, last.toString().append(tail));
    }
    // From the chunk the first line went to: the ones appendLine added and all that follow get
    // their numbers here.
    renumberFrom(first);
}

void MonitorText::eraseLines(int first, int count) {
    // At least one line has to remain afterwards; replace() sees to that by starting after the
    // line it keeps.
    const std::size_t start = chunkOfLine(first);
    std::size_t k = start;
    int i = first - chunks_[k].firstLine;
    while (count > 0 && k < chunks_.size()) {
        Chunk& c = chunks_[k];
        const int m = std::min(count, c.lines() - i);
        count -= m;
        // A chunk that loses all its lines is removed whole. The next one slides into index `k`,
        // so `k` stays and `i` is already 0.
        if (i == 0 && m == c.lines()) {
            chunks_.erase(chunks_.begin() + qsizetype(k));
            continue;
        }
        // The offsets are read before the erasing below, which changes what they are computed
        // from.
        const std::uint32_t b0 = c.starts[std::size_t(i)].byte;
        const std::uint32_t b1 = c.byteEnd(i + m - 1);
        const std::uint32_t u0 = c.starts[std::size_t(i)].utf16;
        const std::uint32_t u1 = c.utf16End(i + m - 1);
        c.bytes.erase(b0, b1 - b0);
        c.starts.erase(c.starts.begin() + i, c.starts.begin() + i + m);
        for (std::size_t j = std::size_t(i); j < c.starts.size(); ++j) {
            c.starts[j].byte -= b1 - b0;
            c.starts[j].utf16 -= u1 - u0;
        }
        c.utf16Size -= u1 - u0;
        // The widest line may be among those erased.
        c.widestKnown = false;
        ++k;
        i = 0;
    }
    widestKnown_ = false;
    renumberFrom(start);
}

void MonitorText::split(std::size_t k, int i) {
    // `i` has to be above 0, or chunk `k` would be left without a line. The references below are
    // taken after the insertion, which can move the chunks.
    chunks_.insert(chunks_.begin() + qsizetype(k) + 1, newChunk());
    Chunk& c = chunks_[k];
    Chunk& tail = chunks_[k + 1];
    // A copy, since `starts` is cut short below while the offsets are still needed.
    const LineStart at = c.starts[std::size_t(i)];
    tail.bytes.reserve(std::max(kChunkBytes, c.bytes.size() - at.byte));
    tail.bytes.append(c.bytes, at.byte);
    for (std::size_t j = std::size_t(i); j < c.starts.size(); ++j) {
        // Starts count from their own chunk's beginning, so the moved ones are lowered by where
        // the first of them was.
        tail.starts.push_back({c.starts[j].byte - at.byte, c.starts[j].utf16 - at.utf16});
    }
    tail.utf16Size = c.utf16Size - at.utf16;
    c.bytes.resize(at.byte);
    c.starts.resize(std::size_t(i));
    c.starts.shrink_to_fit();
    c.utf16Size = at.utf16;
    // The widest line is in one of the two; the whole text's widest stays as it is.
    tail.widest = c.widest;
    tail.widestKnown = false;
    c.widestKnown = false;
    renumberFrom(k);
}

void MonitorText::renumberFrom(std::size_t k) {
    // The first chunk is the fixed point; each later one follows from the chunk before it. Chunks
    // before `k` are taken as right, so a caller passes the earliest one it changed, and a change
    // in the last chunk costs one step.
    if (k == 0 && !chunks_.empty()) {
        chunks_[0].firstLine = 0;
        chunks_[0].firstPosition = 0;
        k = 1;
    }
    for (; k < chunks_.size(); ++k) {
        const Chunk& before = chunks_[k - 1];
        chunks_[k].firstLine = before.firstLine + before.lines();
        chunks_[k].firstPosition = before.firstPosition + before.utf16Size;
    }
}

void MonitorText::setWidthFunction(WidthFunction width) {
    width_ = std::move(width);
    for (Chunk& c : chunks_) {
        c.widestKnown = false;
    }
    widestKnown_ = false;
}

int MonitorText::widthOf(QStringView line) const {
    // An empty line or a missing width function gives 0 without a call.
    return width_ && !line.isEmpty() ? width_(line) : 0;
}

void MonitorText::noteWidth(Chunk& c, int width) {
    // Raises the maxima but leaves the known flags alone: a maximum marked unknown stays so until
    // widest() measures it.
    c.widest = std::max(c.widest, width);
    widest_ = std::max(widest_, width);
}

void MonitorText::measureChunk(const Chunk& c) const {
    int widest = 0;
    for (int i = 0; i < c.lines(); ++i) {
        // Empty lines have no width, so they are not decoded.
        if (c.byteEnd(i) > c.starts[std::size_t(i)].byte) {
            widest = std::max(widest, widthOf(c.line(i)));
        }
    }
    c.widest = widest;
    c.widestKnown = true;
}

int MonitorText::widest() const {
    if (!widestKnown_) {
        widest_ = 0;
        for (const Chunk& c : chunks_) {
            // Chunks still marked as known give their stored width, so after an edit in one chunk
            // the lines of that chunk alone are measured.
            if (!c.widestKnown) {
                measureChunk(c);
            }
            widest_ = std::max(widest_, c.widest);
        }
        widestKnown_ = true;
    }
    return widest_;
}

std::size_t MonitorText::bytesHeld() const {
    std::size_t bytes = chunks_.capacity() * sizeof(Chunk);
    for (const Chunk& c : chunks_) {
        bytes += c.bytes.capacity() + c.starts.capacity() * sizeof(LineStart);
    }
    return bytes;
}

} // namespace kt26
