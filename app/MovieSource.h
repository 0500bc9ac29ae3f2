#pragma once

#include <QByteArray>
#include <QUrl>

namespace corvelle {

// What a preview plays: a movie fetched from a web address (http or https), with its bytes, or a local file
// by its path, as bytes. A web movie found on a page has the page's address: the files the movie loads
// resolve against the page's folder first, then against the movie's.
struct MovieSource {
    QUrl webAddress;
    QByteArray bytes;
    QByteArray filePath;
    QUrl page;
};

}  // namespace corvelle
