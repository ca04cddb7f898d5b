// SPDX-License-Identifier: MIT
#pragma once
// Files the tool writes and reads whole: records, profiles, certificates, the monitor's text.
// A write replaces the old file only when every byte of the new one was written and synced,
// so a full disk or a crash leaves the old file as it was. A read refuses what is not a
// regular file before opening it (a FIFO would hold the open, /dev/zero would never end) and
// reads no more than its limit.

#include <QByteArray>
#include <QString>
#include <optional>

namespace kt26::toolkit {

inline constexpr qint64 kMiB = 1024 * 1024;

// Writes `bytes` as the new content of `path`: into a temporary file beside it (unnamed until it
// is whole where the system allows it), every write checked, synced, then renamed over the old
// one; a temporary file that a killed writer left is removed by the next write. The reason when it
// could not be, saying that the old file is unchanged: "No space left on device; the old file is as
// it was".
[[nodiscard]] std::optional<QString> WriteWholeFile(const QString& path, const QByteArray& bytes);

// Why WriteWholeFile could not write `path`, asked before there is anything to write: its
// folder refuses the temporary file ("Permission denied", "No such file or directory"). Asked
// with a file the system removes itself (unnamed, or deleted when closed), so a process killed
// meanwhile leaves nothing beside the user's file. None when it can be written; an old file that
// is read-only is replaced all the same, which a caller may refuse first.
[[nodiscard]] std::optional<QString> CannotWriteWholeFile(const QString& path);

// Why `path` cannot be one of the tool's files, found with stat before anything opens it:
// "it is a FIFO, not a regular file", "it is a folder, not a file". None for a regular file
// or one that does not exist.
std::optional<QString> NotARegularFile(const QString& path);

struct WholeFile {
    QByteArray bytes;
    std::optional<QString> error; // "it is a FIFO, not a regular file", "it is larger than 1 MiB"
    bool tooLarge = false;
};
// The content of the regular file `path`, of at most `maxBytes`; the file is opened without
// blocking, and a larger file is refused without reading it.
WholeFile ReadWholeFile(const QString& path, qint64 maxBytes);

// "1 MiB", "16 MiB", "512 bytes".
QString SizeText(qint64 bytes);

} // namespace kt26::toolkit
