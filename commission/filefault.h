// SPDX-License-Identifier: MIT
#pragma once
// Why a file of the commissioning work (a profile, the record, a certificate) could not be
// read or written, as facts: which file, what went wrong, and the system's own words. The
// words around them are the reader's (kt26ctl's English, the window's language).

#include <QString>

namespace kt26::commission {

struct FileFault {
    enum class File {
        Profile,
        Record,
        Certificate,
    };
    enum class Kind {
        FolderNotMade, // its folder could not be made
        NotRegular,    // a folder, a FIFO, a device: `detail` says which
        ReadOnly,      // the file is there and read-only
        NotReadable,   // `detail`
        OtherColumns,  // a record whose header is not one this tool writes
        NotWritable,   // `detail`
        Locked,        // the record's lock was not had: `detail`; nothing was added
        NoWriter,      // the PDF writer (libkt26certificate) is not there: `detail`
    };
    File file = File::Record;
    Kind kind = Kind::NotWritable;
    QString path;
    QString detail; // the system's words (or those of the file layer); may be empty
};

} // namespace kt26::commission
