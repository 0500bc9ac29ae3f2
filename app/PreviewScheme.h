#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>
#include <QUrl>

#include "app/MovieSource.h"

class QWebEngineProfile;

namespace corvelle {

// The preview's own URL scheme. It stands for the program's resources (host "res": corvelle://res/132 is
// the start page) and serves the player (host "player": the player page, the player's files, and the
// movie it was told to play), so that the player, its files and the movie's bytes share one origin.
inline constexpr char PREVIEW_SCHEME[] = "corvelle";

// Registers the scheme with the web engine; before the engine starts (see startWebEngine).
void registerPreviewScheme();
// Whether it was registered, asked without starting the web engine.
bool previewSchemeRegistered();

// The web engine profile of every preview: nothing kept on disk, the scheme served, local files out of
// reach of web content, no pop-ups. Null when the scheme was not registered before the application started.
QWebEngineProfile* previewProfile();

QUrl resourcePageUrl(unsigned id);

// The font the program's own pages (the start page) are shown in: the window's, so that they read as part
// of it rather than as a web page. Until it is set they keep the web engine's default.
void setResourcePageFont(const QFont& font);

// Makes the movie playable under a fresh random token and returns the player page's address for it. The
// scheme serves a movie only under its token, and only to the player page's origin; forgetting the token
// lets its bytes go. Under the same token it serves the files the movie loads, by the rules of ServedFiles
// (movie/ServedFiles.h): fetched from the web for a web movie, read from the movie's folder or saved set for
// a movie on disk, off the window thread and up to PREVIEW_MOVIE_LIMIT each; one that cannot be had is not
// found. A local file that cannot be opened, is no Flash movie or is too large to preview
// gets no token: the address is then that of a page that says why the movie cannot be shown.
QUrl playMovie(const MovieSource& movie, QString* token);

// The address of a page of the scheme that shows one plain sentence.
QUrl messagePageUrl(const QString& text);
// The token serves nothing any more.
void forgetMovie(const QString& token);

}  // namespace corvelle
