// SPDX-License-Identifier: MIT
#include "app/modopenfile.h"

#include "app/logging.h"

#include <QDesktopServices>

namespace kt26::ModOpenFile {

UrlOpener systemOpener() {
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

QUrl WebAddressOf(const QString& target) {
    // Strict parsing, so "http://host/a b" or a stray backslash is refused rather than
    // repaired into some other address.
    const QUrl url(target.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme(); // QUrl keeps schemes in lower case
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (!url.isValid() || !web || url.host().isEmpty()) {
        return {};
    }
    return url;
}

bool OpenDocument(const QString& target, const QString& workFolder, int showCommand,
                  const UrlOpener& open) {
    Q_UNUSED(workFolder);
    Q_UNUSED(showCommand);
    const QUrl url = WebAddressOf(target);
    if (!url.isValid()) {
        qCWarning(lcApp, "not a web address, not opened: %s", qUtf8Printable(target));
        return false;
    }
    if (!open || !open(url)) {
        qCWarning(lcApp, "the system did not open %s", qUtf8Printable(url.toString()));
        return false;
    }
    return true;
}

} // namespace kt26::ModOpenFile
