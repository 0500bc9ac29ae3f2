#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class QWebEngineProfile;

namespace corvelle {

// The preview's own URL scheme. It stands for the program's resources (host "res": corvelle://res/132 is
// the start page) and serves the player (host "player": the player page, the player's files, and the
// movie it was told to play), so that the player, its files and the movie's bytes share one origin.
inline constexpr char PREVIEW_SCHEME[] = "corvelle";

// Registers the scheme with the web engine; before the QApplication exists (see prepareWebEngine).
void registerPreviewScheme();

// The web engine profile of every preview: nothing kept on disk, the scheme served, local files out of
// reach of web content, no pop-ups. Null when the scheme was not registered before the application started.
QWebEngineProfile* previewProfile();

QUrl resourcePageUrl(unsigned id);

// What a preview was told to play: a web address (http or https) or the path of a local file, as bytes.
struct MovieSource {
    QUrl webAddress;
    QByteArray filePath;
};

// Makes the movie playable under a fresh random token and returns the player page's address for it. The
// scheme serves a movie only under its token, and only to the player page's origin. A local file that
// cannot be opened gets no token: the player page then says why the movie cannot be shown.
QUrl playMovie(const MovieSource& movie, QString* token);
// The token serves nothing any more.
void forgetMovie(const QString& token);

}  // namespace corvelle
