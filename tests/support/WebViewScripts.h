#pragma once

#include <QString>

namespace corvelle::test {

// A script for a page on show that asks its own origin for an address and returns what came back:
// "status:length" (the length in bytes), or "error" when the request was refused.
inline QString sameOriginRequestScript(const QString& address) {
    return QStringLiteral(
               "(function (address) {"
               "  try {"
               "    const request = new XMLHttpRequest();"
               "    request.open('GET', address, false);"
               "    request.overrideMimeType('text/plain; charset=x-user-defined');"
               "    request.send();"
               "    return request.status + ':' + request.responseText.length;"
               "  } catch (e) { return 'error'; }"
               "})('%1')")
        .arg(address);
}

}  // namespace corvelle::test
