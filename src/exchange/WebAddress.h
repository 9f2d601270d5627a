#pragma once
// The rule every download that sends a user and password follows: https, or plain http to this
// machine only (the tests run a local server).

#include <QUrl>

namespace wavelo::exchange {

bool isLoopbackHost(const QUrl& url);
bool safeTransport(const QUrl& url);

} // namespace wavelo::exchange
