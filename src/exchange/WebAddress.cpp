/*
 * Decides whether a URL may carry credentials: https always passes, and http only when the host is
 * "localhost" in any case or a loopback IP address.
 */
#include "exchange/WebAddress.h"

#include <QHostAddress>

namespace wavelo::exchange {

bool isLoopbackHost(const QUrl& url) {
    const QString host = url.host();
    if (host.compare("localhost", Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress a;
    return a.setAddress(host) && a.isLoopback();
}

bool safeTransport(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == "https" || (scheme == "http" && isLoopbackHost(url));
}

} // namespace wavelo::exchange
