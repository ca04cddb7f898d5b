// SPDX-License-Identifier: MIT
#pragma once
// The monitor's text: lines kept as UTF-8 in chunks of about 16 KiB, each with the start of
// its lines, so a line costs its bytes and 8 bytes of index. The log is mostly hex text, one
// byte a character in UTF-8 against two in UTF-16. Positions are counted in UTF-16 code
// units, as QString counts them, with one unit for each line break ('\n'). Growing adds to
// the last chunk or starts a new one: nothing copies the whole text to grow it.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kt26 {

class MonitorText {
public:
    // Pixels a line needs; the widest line sizes the horizontal scroll bar.
    using WidthFunction = std::function<int(QStringView line)>;

    MonitorText();

    // Characters, counting one for each line break.
    qsizetype length() const;
    // Lines, counting the (possibly empty) one after the last line break.
    int lineCount() const;
    qsizetype lineStart(int line) const;
    // Characters of the line, without its break.
    qsizetype lineLength(int line) const;
    QString lineText(int line) const;
    // The line that holds `position` (a line's break belongs to it); the last line for the end.
    int lineOf(qsizetype position) const;
    // The characters [from, to), breaks as '\n'.
    QString text(qsizetype from, qsizetype to) const;
    QString toString() const { return text(0, length()); }

    // `text` has '\n' as its only line break.
    void assign(QStringView text);
    void replace(qsizetype from, qsizetype to, QStringView text);

    // Widths are measured with `width` from now on; all are measured again when asked.
    void setWidthFunction(WidthFunction width);
    int widest() const;

    // Bytes held for the text and its index, capacity included (for the benchmarks).
    std::size_t bytesHeld() const;

private:
    struct LineStart {
        std::uint32_t byte;  // in the chunk's bytes
        std::uint32_t utf16; // in the chunk, counting a break after each line
    };
    struct Chunk {
        std::string bytes; // the lines' UTF-8, breaks left out
        std::vector<LineStart> starts;
        std::uint32_t utf16Size = 0; // with a break after each line, the last one's too
        int firstLine = 0;
        qsizetype firstPosition = 0;
        // Measured again when asked for, after an edit that may have shortened its widest line.
        mutable int widest = 0;
        mutable bool widestKnown = true;

        int lines() const { return int(starts.size()); }
        std::uint32_t byteEnd(int i) const;
        std::uint32_t utf16End(int i) const; // the end of line i's break
        QString line(int i) const;
    };

    std::size_t chunkOfLine(int line) const;
    std::size_t chunkOfPosition(qsizetype position) const;
    Chunk newChunk() const;
    // Appends `line` to chunk `k`, or to a new chunk after it when `k` is full; returns the
    // chunk it went to.
    std::size_t appendLine(std::size_t k, QStringView line);
    void setLine(int line, QStringView text);
    // Inserts the lines of `lines` (split at its breaks) before line `at`, the last of them
    // with `tail` added.
    void insertLines(int at, QStringView lines, QStringView tail);
    void eraseLines(int first, int count);
    // Moves lines [i, end) of chunk `k` into a new chunk after it.
    void split(std::size_t k, int i);
    void renumberFrom(std::size_t k);
    int widthOf(QStringView line) const;
    void noteWidth(Chunk& c, int width);
    void measureChunk(const Chunk& c) const;

    std::vector<Chunk> chunks_;
    WidthFunction width_;
    mutable int widest_ = 0;
    mutable bool widestKnown_ = true;
};

} // namespace kt26
