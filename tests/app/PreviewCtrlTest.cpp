#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWindow>

#include "app/PageDlg.h"
#include "app/PreviewCtrl.h"
#include "app/PreviewScheme.h"
#include "movie/CompleteSet.h"
#include "res/ResourceIds.h"
#include "tests/movie/MovieBuilder.h"
#include "tests/support/CaseNames.h"
#include "tests/support/Compression.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestData.h"
#include "tests/support/WebViewScripts.h"

namespace corvelle {
namespace {

using namespace std::chrono_literals;
using test::PrintTo;

constexpr int PAGE_TIMEOUT_MS = 30000;
constexpr int MOVIE_TIMEOUT_MS = 60000;

// The smallest movie that shows something: a 400 x 400 stage whose background is red, one frame.
std::string redMovie() {
    std::string movie("FWS\x06", 4);
    movie += std::string(4, '\0');  // the file's length, filled in below
    // The stage rectangle in twips: 14-bit fields 0, 8000, 0, 8000 after a 5-bit field size.
    const unsigned char stage[] = {0x70, 0x00, 0x0f, 0xa0, 0x00, 0x00, 0xfa, 0x00};
    movie.append(reinterpret_cast<const char*>(stage), sizeof stage);
    movie += std::string("\x00\x0c\x01\x00", 4);      // 12 frames a second, one frame
    movie += std::string("\x43\x02\xff\x00\x00", 5);  // the background colour: red
    movie += std::string("\x40\x00\x00\x00", 4);      // show the frame; end
    const auto length = static_cast<quint32>(movie.size());
    for (int byte = 0; byte < 4; ++byte) {
        movie[static_cast<size_t>(4 + byte)] = static_cast<char>((length >> (8 * byte)) & 0xff);
    }
    return movie;
}

// True once most of the centre of the view is near the colour (0xRRGGBB).
bool showsColour(QWidget* view, QRgb colour) {
    const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect centre(image.width() / 2 - 10, image.height() / 2 - 10, 20, 20);
    int near = 0;
    for (int y = centre.top(); y <= centre.bottom(); ++y) {
        for (int x = centre.left(); x <= centre.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            near += std::abs(qRed(pixel) - qRed(colour)) < 60 &&
                            std::abs(qGreen(pixel) - qGreen(colour)) < 60 &&
                            std::abs(qBlue(pixel) - qBlue(colour)) < 60
                        ? 1
                        : 0;
        }
    }
    return near > centre.width() * centre.height() * 9 / 10;
}

// True once most of the centre of the view is red, which only a playing movie paints.
bool showsRed(QWidget* view) {
    return showsColour(view, qRgb(255, 0, 0));
}

QString movieToken(const QWebEngineView* view) {
    return QUrlQuery(view->url()).queryItemValue(QStringLiteral("movie"));
}

class Preview : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(page.Create(IDD_WEB_FLASH, nullptr));
        page.resize(page.size() * 1);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    }

    // A preview showing the start page.
    void startPreview() {
        ASSERT_TRUE(preview.CreateOverPlaceholder(IDC_PREVIEW, &page));
        ASSERT_TRUE(loads([&] { ASSERT_TRUE(preview.LoadFromResource(IDR_HTML_START)); }));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return view()->title() == QStringLiteral("Corvelle"); }, PAGE_TIMEOUT_MS));
    }

    QWebEngineView* view() const { return preview.GetWindow(); }

    // Runs the step and waits for the page load it starts.
    bool loads(const std::function<void()>& step) {
        QSignalSpy finished(view(), &QWebEngineView::loadFinished);
        step();
        return finished.wait(PAGE_TIMEOUT_MS) && finished.last().at(0).toBool();
    }

    // Points the preview at a movie and waits for the player page to show it (a web movie is fetched
    // first, under a page that says so).
    void play(const QString& address, const QString& foundOn = {}) {
        const QString before = movieToken(view());
        preview.Navigate(address, foundOn);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !movieToken(view()).isEmpty() && movieToken(view()) != before; }, MOVIE_TIMEOUT_MS))
            << address.toStdString() << " shows: " << shownMessage().toStdString();
        waitForPage();
    }

    // The sentence the preview shows in place of a movie, or nothing.
    QString shownMessage() const {
        return QUrlQuery(view()->url()).queryItemValue(QStringLiteral("message"), QUrl::FullyDecoded);
    }

    // Waits for the preview to show a sentence that holds part, other than the one a fetch shows.
    void waitForMessage(const QString& part) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return shownMessage().contains(part) && !shownMessage().startsWith(QStringLiteral("Loading"));
            },
            MOVIE_TIMEOUT_MS))
            << "shows: " << shownMessage().toStdString();
        waitForPage();
        EXPECT_EQ(script(QStringLiteral("document.body.innerText")).toString(), shownMessage());
    }

    void waitForPage() {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return script(QStringLiteral("document.readyState")).toString() == QStringLiteral("complete");
            },
            PAGE_TIMEOUT_MS));
    }

    // Runs a script in the page on show and returns what it returns.
    QVariant script(const QString& code) {
        auto result = std::make_shared<std::pair<bool, QVariant>>();
        view()->page()->runJavaScript(code, [result](const QVariant& value) { *result = {true, value}; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result->first; }, PAGE_TIMEOUT_MS)) << code.toStdString();
        return result->second;
    }

    // What the page gets for an address of its own origin: "status:length", or "error".
    QString fetch(const QString& address) {
        return script(test::sameOriginRequestScript(address)).toString();
    }

    CPageDlg page{IDD_WEB_FLASH};
    CPreviewCtrl preview;
};

TEST_F(Preview, TakesThePlaceholdersPlaceSizeAndId) {
    QWidget* placeholder = page.GetDlgItem(IDC_PREVIEW);
    ASSERT_NE(placeholder, nullptr);
    const QRect place = placeholder->geometry();
    ASSERT_TRUE(preview.CreateOverPlaceholder(IDC_PREVIEW, &page));
    ASSERT_NE(view(), nullptr);
    QWidget* control = preview.GetControl();
    EXPECT_EQ(page.GetDlgItem(IDC_PREVIEW), control);
    EXPECT_EQ(control->geometry(), place);
    EXPECT_EQ(control->parentWidget(), page.clientArea());
    // The view lies in a window of its own, embedded where the control is.
    EXPECT_EQ(view()->window()->windowHandle()->parent(), page.windowHandle());
    EXPECT_EQ(view()->size(), place.size());
    EXPECT_TRUE(view()->isVisible());
    for (const QLabel* label : page.findChildren<QLabel*>()) {
        EXPECT_NE(label->text(), QStringLiteral("Static"));
    }
    EXPECT_TRUE(QWebEngineProfile::defaultProfile()->isOffTheRecord());
}

// A page whose window has not shown its first frame yet gets its web view right after that frame, which is
// when the web engine starts: meanwhile its place shows the page, and what the preview was told to show
// comes once the view is there. The window stays the one it was (a window made anew would vanish from the
// screen for a moment).
TEST(PreviewOfAWindowNotShownYet, ComesRightAfterTheFirstFrame) {
    CPageDlg page{IDD_WEB_FLASH};
    ASSERT_TRUE(page.Create(IDD_WEB_FLASH, nullptr));
    CPreviewCtrl preview;
    const QRect place = page.GetDlgItem(IDC_PREVIEW)->geometry();
    ASSERT_TRUE(preview.CreateOverPlaceholder(IDC_PREVIEW, &page));
    EXPECT_EQ(preview.GetWindow(), nullptr);
    EXPECT_EQ(page.GetDlgItem(IDC_PREVIEW), nullptr);
    EXPECT_TRUE(preview.LoadFromResource(IDR_HTML_START));
    EXPECT_FALSE(preview.LoadFromResource(999));
    QCoreApplication::processEvents();
    EXPECT_EQ(preview.GetWindow(), nullptr) << "made before the window showed";

    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QWindow* window = page.windowHandle();
    const WId id = page.winId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview.GetWindow() != nullptr; }, PAGE_TIMEOUT_MS));
    QWebEngineView* view = preview.GetWindow();
    EXPECT_EQ(page.GetDlgItem(IDC_PREVIEW), preview.GetControl());
    EXPECT_EQ(preview.GetControl()->geometry(), place);
    EXPECT_EQ(view->size(), place.size());
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return view->title() == QStringLiteral("Corvelle"); }, PAGE_TIMEOUT_MS));
    EXPECT_EQ(view->url(), QUrl(QStringLiteral("corvelle://res/132")));
    EXPECT_EQ(page.windowHandle(), window);
    EXPECT_EQ(page.winId(), id);
}

// A page destroyed before its window ever showed leaves nothing waiting behind.
TEST(PreviewOfAWindowNotShownYet, GoesWithItsPage) {
    CPreviewCtrl preview;
    {
        CPageDlg page{IDD_WEB_FLASH};
        ASSERT_TRUE(page.Create(IDD_WEB_FLASH, nullptr));
        ASSERT_TRUE(preview.CreateOverPlaceholder(IDC_PREVIEW, &page));
        EXPECT_TRUE(preview.LoadFromResource(IDR_HTML_START));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(preview.GetWindow(), nullptr);
    EXPECT_FALSE(preview.LoadFromResource(IDR_HTML_START));
}

TEST_F(Preview, WithoutAPlaceholderOrAWindowDoesNothing) {
    const auto children = page.findChildren<QWidget*>();
    EXPECT_FALSE(preview.CreateOverPlaceholder(4242, &page));
    EXPECT_EQ(page.findChildren<QWidget*>(), children);
    EXPECT_EQ(view(), nullptr);
    EXPECT_FALSE(preview.LoadFromResource(IDR_HTML_START));
    preview.Navigate(QStringLiteral("http://127.0.0.1/movie.swf"));
    preview.Navigate(QStringLiteral("/tmp/movie.swf"));
    EXPECT_EQ(view(), nullptr);
}

TEST_F(Preview, StartsOnTheBuiltInPage) {
    startPreview();
    EXPECT_EQ(view()->url(), QUrl(QStringLiteral("corvelle://res/132")));
    EXPECT_FALSE(preview.LoadFromResource(999));
    EXPECT_EQ(view()->url(), QUrl(QStringLiteral("corvelle://res/132")));
}

// Catches what the desktop's URL handler is asked to open.
class OpenedUrls : public QObject {
    Q_OBJECT

public slots:
    void open(const QUrl& url) { urls.push_back(url); }

public:
    std::vector<QUrl> urls;
};

// The start page's link leaves the preview alone: the desktop opens the README installed with the program
// in the user's browser.
TEST_F(Preview, StartPageLinkOpensTheReadmeThroughTheDesktop) {
    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    startPreview();
    const QVariant linkCentre =
        script(QStringLiteral("(function () { const r = document.querySelector('a').getBoundingClientRect();"
                              "  return [r.left + r.width / 2, r.top + r.height / 2]; })()"));
    const QVariantList centre = linkCentre.toList();
    ASSERT_EQ(centre.size(), 2);
    QWidget* drawing = view()->focusProxy();
    ASSERT_NE(drawing, nullptr);
    const QPoint at(static_cast<int>(centre[0].toDouble()), static_cast<int>(centre[1].toDouble()));
    QTest::mouseMove(drawing, at);
    QTest::mouseClick(drawing, Qt::LeftButton, {}, at);
    const bool asked = QTest::qWaitFor([&] { return !opened.urls.empty(); }, PAGE_TIMEOUT_MS);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_TRUE(asked) << "the desktop was not asked to open the link";
    ASSERT_EQ(opened.urls.size(), 1u);
    const QString readme = opened.urls[0].toLocalFile();
    EXPECT_TRUE(readme.endsWith(QStringLiteral("/share/doc/corvelle/README.md"))) << readme.toStdString();
    EXPECT_TRUE(QFileInfo(readme).isFile()) << readme.toStdString();
    QTest::qWait(200);
    EXPECT_EQ(view()->url(), QUrl(QStringLiteral("corvelle://res/132")));
}

// The start page reads in the window's font and size, and all of it, its link included, is in view.
TEST_F(Preview, StartPageIsInTheWindowsFontAndFitsThePreview) {
    startPreview();
    const QFont font = view()->font();
    const QString family = script(QStringLiteral("getComputedStyle(document.body).fontFamily")).toString();
    EXPECT_TRUE(family.contains(font.family()))
        << family.toStdString() << " for " << font.family().toStdString();
    const double size =
        script(QStringLiteral("parseFloat(getComputedStyle(document.body).fontSize)")).toDouble();
    // A point is 4/3 of a CSS pixel.
    EXPECT_NEAR(size, font.pointSizeF() * 4 / 3, 0.5) << font.pointSizeF();
    const double linkBottom =
        script(QStringLiteral("document.querySelector('a').getBoundingClientRect().bottom")).toDouble();
    EXPECT_GT(linkBottom, 0);
    EXPECT_LE(linkBottom, script(QStringLiteral("window.innerHeight")).toDouble());
    EXPECT_LE(script(QStringLiteral("document.documentElement.scrollHeight")).toDouble(),
              script(QStringLiteral("window.innerHeight")).toDouble());
}

// The page's window goes, taking the view with it; the preview object stays and is destroyed later
// without deleting the view a second time.
TEST_F(Preview, OutlivesItsWindow) {
    startPreview();
    page.DestroyWindow();
    EXPECT_EQ(view(), nullptr);
    EXPECT_FALSE(preview.LoadFromResource(IDR_HTML_START));
    preview.Navigate(QStringLiteral("http://127.0.0.1/movie.swf"));
}

TEST_F(Preview, FindsThePlayerBesideTheProgram) {
    const QDir player(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/corvelle/player"));
    EXPECT_TRUE(player.exists(QStringLiteral("ruffle.js")));
    EXPECT_FALSE(player.entryList({QStringLiteral("*.wasm")}, QDir::Files).isEmpty());
}

// Addresses the preview cannot play leave it as it is: the next page it loads is the movie's, and it
// never went anywhere between.
TEST_F(Preview, IgnoresAddressesItCannotPlay) {
    startPreview();
    test::TempDir folder;
    test::writeFile(folder / "red.swf", redMovie());
    QSignalSpy addresses(view(), &QWebEngineView::urlChanged);
    for (const char* address :
         {"", "javascript:alert(1)", "file:///etc/hostname", "data:text/html,<p>hello</p>",
          "ftp://127.0.0.1/movie.swf", "movie.swf", "about:blank", "http://", "mailto:someone@example.org",
          "C:\\movies\\movie.swf"}) {
        preview.Navigate(QString::fromUtf8(address));
    }
    play(QString::fromStdString((folder / "red.swf").string()));
    ASSERT_GE(addresses.count(), 1);
    for (const QList<QVariant>& change : addresses) {
        const QUrl url = change.at(0).toUrl();
        EXPECT_EQ(url.scheme(), QStringLiteral("corvelle")) << url.toString().toStdString();
        EXPECT_EQ(url.host(), QStringLiteral("player")) << url.toString().toStdString();
    }
}

enum class Source { Loopback, LocalFile };

struct MovieCase {
    const char* name;
    Source source;
    bool shared;  // the red movie of the shared test data, not our own
};

class PlayingMovie : public Preview, public ::testing::WithParamInterface<MovieCase> {};

TEST_P(PlayingMovie, PaintsItsPixels) {
    const MovieCase& c = GetParam();
    std::string movie = redMovie();
    if (c.shared) {
        CORVELLE_REQUIRE_SHARED_TESTDATA();
        movie = test::readFile(test::sharedTestData() / "movies" / "ruffle-simple-red-background.swf");
        ASSERT_FALSE(movie.empty());
    }
    startPreview();
    ASSERT_FALSE(showsRed(view()));

    test::TempDir folder;
    test::LoopbackServer server;
    QString address;
    if (c.source == Source::Loopback) {
        server.http().set_keep_alive_timeout(1);
        server.http().Get("/movies/red.swf", [&](const httplib::Request&, httplib::Response& response) {
            response.set_content(movie, "application/x-shockwave-flash");
        });
        server.start();
        address = QString::fromStdString(server.url("/movies/red.swf"));
    } else {
        test::writeFile(folder / "movies" / "red.swf", movie);
        address = QString::fromStdString((folder / "movies" / "red.swf").string());
    }
    play(address);
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsRed(view()); }, MOVIE_TIMEOUT_MS))
        << "the movie from " << address.toStdString() << " never painted red";
    EXPECT_EQ(
        QUrlQuery(view()->url()).queryItemValue(QStringLiteral("base"), QUrl::FullyDecoded),
        c.source == Source::Loopback
            ? QString::fromStdString(server.url("/movies/"))
            : QUrl::fromLocalFile(QString::fromStdString((folder / "movies").string()) + QLatin1Char('/'))
                  .toString());
}

INSTANTIATE_TEST_SUITE_P(Sources, PlayingMovie,
                         ::testing::Values(MovieCase{"FromLoopback", Source::Loopback, false},
                                           MovieCase{"FromLocalFile", Source::LocalFile, false},
                                           MovieCase{"SharedFromLoopback", Source::Loopback, true},
                                           MovieCase{"SharedFromLocalFile", Source::LocalFile, true}),
                         [](const ::testing::TestParamInfo<MovieCase>& testInfo) {
                             return std::string(testInfo.param.name);
                         });

// A movie that is two files: a white parent whose first frame loads the child into level 1, and the child,
// which covers the stage with blue. Only a preview that serves the child shows blue.
constexpr QRgb CHILD_BLUE = qRgb(0, 0, 255);

std::string parentMovie() {
    return test::stageMovie(400, 400, 0xffffff, test::doAction(test::getUrl("parts/child.swf", "_level1")));
}

std::string childMovie() {
    return test::stageMovie(400, 400, 0x000000, test::filledRectangle(1, 400, 400, 0x0000ff));
}

// Serves the two movies under /game/, and counts the requests for the child.
class TwoFileServer {
public:
    explicit TwoFileServer(bool withChild = true) {
        m_server.http().Get("/game/parent.swf", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(parentMovie(), "application/x-shockwave-flash");
        });
        m_server.http().Get("/game/parts/child.swf",
                            [this, withChild](const httplib::Request&, httplib::Response& response) {
                                ++childRequests;
                                if (withChild) {
                                    response.set_content(childMovie(), "application/x-shockwave-flash");
                                } else {
                                    response.status = 404;
                                }
                            });
        m_server.http().set_keep_alive_timeout(1);
        m_server.start();
    }

    std::string url(const std::string& path) const { return m_server.url(path); }

    std::atomic<int> childRequests = 0;

private:
    test::LoopbackServer m_server;
};

enum class TwoFileSource { Loopback, FromAPage, SavedSet, Folder };

struct TwoFileCase {
    const char* label;
    TwoFileSource source;
};

class TwoFileMovie : public Preview, public ::testing::WithParamInterface<TwoFileCase> {};

// The child reaches the player: from the web, from a complete set saved from the web (with the server gone),
// and from the folder beside a movie on disk.
TEST_P(TwoFileMovie, PaintsWhatItsFirstFrameLoads) {
    startPreview();
    test::TempDir folder;
    QString address;
    switch (GetParam().source) {
        case TwoFileSource::Loopback: {
            auto server = std::make_shared<TwoFileServer>();
            address = QString::fromStdString(server->url("/game/parent.swf"));
            play(address);
            EXPECT_TRUE(QTest::qWaitFor([&] { return showsColour(view(), CHILD_BLUE); }, MOVIE_TIMEOUT_MS))
                << "the child never painted";
            EXPECT_GE(server->childRequests.load(), 1);
            return;
        }
        case TwoFileSource::FromAPage: {
            // Found on a page in another folder: the child is not beside the page, so it is had beside the
            // movie.
            TwoFileServer server;
            address = QString::fromStdString(server.url("/game/parent.swf"));
            play(address, QString::fromStdString(server.url("/pages/index.html")));
            EXPECT_EQ(QUrlQuery(view()->url()).queryItemValue(QStringLiteral("base"), QUrl::FullyDecoded),
                      QString::fromStdString(server.url("/pages/")));
            EXPECT_TRUE(QTest::qWaitFor([&] { return showsColour(view(), CHILD_BLUE); }, MOVIE_TIMEOUT_MS))
                << "the child never painted";
            return;
        }
        case TwoFileSource::SavedSet: {
            {
                TwoFileServer server;
                const std::string movie = server.url("/game/parent.swf");
                const Result<CompleteSetReport> saved =
                    saveCompleteSet(movie, {StartMovie{movie, {}, {}, {}}}, folder / "set", {});
                ASSERT_TRUE(saved.ok()) << saved.reason;
                ASSERT_EQ(saved.value.found.files.size(), 2U);
            }
            address = QString::fromStdString(
                (folder / "set" / "content" / "127.0.0.1" / "game" / "parent.swf").string());
            break;
        }
        case TwoFileSource::Folder:
            test::writeFile(folder / "game" / "parent.swf", parentMovie());
            test::writeFile(folder / "game" / "parts" / "child.swf", childMovie());
            address = QString::fromStdString((folder / "game" / "parent.swf").string());
            break;
    }
    play(address);
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsColour(view(), CHILD_BLUE); }, MOVIE_TIMEOUT_MS))
        << "the child of " << address.toStdString() << " never painted";
}

INSTANTIATE_TEST_SUITE_P(Sources, TwoFileMovie,
                         ::testing::Values(TwoFileCase{"Loopback", TwoFileSource::Loopback},
                                           TwoFileCase{"FromAPageInAnotherFolder", TwoFileSource::FromAPage},
                                           TwoFileCase{"SavedSetWithoutTheServer", TwoFileSource::SavedSet},
                                           TwoFileCase{"FolderBesideTheMovie", TwoFileSource::Folder}),
                         test::LabelName());

// A file the movie loads that is missing answers the player as missing: the parent goes on playing, white.
TEST_F(Preview, AnswersAMissingLoadedFileAsMissing) {
    startPreview();
    TwoFileServer server(false);
    play(QString::fromStdString(server.url("/game/parent.swf")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.childRequests.load() >= 1; }, MOVIE_TIMEOUT_MS));
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsColour(view(), qRgb(255, 255, 255)); }, MOVIE_TIMEOUT_MS));
    EXPECT_TRUE(shownMessage().isEmpty());
    EXPECT_EQ(
        fetch(QStringLiteral("load/%1?url=%2")
                  .arg(movieToken(view()), QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(
                                               server.url("/game/parts/child.swf")))))),
        QStringLiteral("error"));
}

// The web server the fetch cases talk to.
class MovieServer {
public:
    MovieServer() : m_movie(redMovie()) {
        auto& http = m_server.http();
        http.Get("/movies/red.swf", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(m_movie, "application/x-shockwave-flash");
        });
        http.Get(R"(/redirect/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            const int left = std::stoi(request.matches[1]);
            response.set_redirect(left > 1 ? "/redirect/" + std::to_string(left - 1) : "/movies/red.swf");
        });
        http.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("not here", "text/plain");
        });
        http.Get("/to-file", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("file:///etc/hostname");
        });
        http.Get("/gzip", [this](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Encoding", "gzip");
            response.set_content(test::compressed(m_movie, test::Coding::Gzip),
                                 "application/x-shockwave-flash");
        });
        http.Get("/text.swf", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html>not a movie</html>", "text/html");
        });
        http.Get("/declares-too-much.swf", [this](const httplib::Request&, httplib::Response& response) {
            std::string movie = m_movie;
            movie.replace(4, 4, std::string("\xff\xff\xff\x7f", 4));
            response.set_content(movie, "application/x-shockwave-flash");
        });
        http.Get("/announces-too-much.swf", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(size_t{200} << 20, "application/x-shockwave-flash",
                                          [this](size_t offset, size_t, httplib::DataSink& sink) {
                                              return offset == 0 &&
                                                     sink.write(m_movie.data(), m_movie.size());
                                          });
        });
        http.Get("/truncated", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(m_movie.size() + 100, "application/x-shockwave-flash",
                                          [this](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset == 0) {
                                                  sink.write(m_movie.data(), m_movie.size());
                                              }
                                              return offset == 0;
                                          });
        });
        // The preview's connections stay open; the server waits for them only briefly when it stops.
        http.set_keep_alive_timeout(1);
        m_server.start();
    }

    QString url(const std::string& path) const { return QString::fromStdString(m_server.url(path)); }
    size_t movieSize() const { return m_movie.size(); }

private:
    std::string m_movie;
    test::LoopbackServer m_server;
};

struct FetchCase {
    const char* path;
    const char* says;  // part of the sentence shown instead of the movie; nothing when it plays
};

void PrintTo(const FetchCase& c, std::ostream* out) {
    *out << c.path;
}

class WebMovie : public Preview, public ::testing::WithParamInterface<FetchCase> {};

// What the player page receives for a web movie: its bytes, after at most 20 redirects to the web; or, in
// place of the player, a sentence that says why the movie cannot be shown.
TEST_P(WebMovie, ReachesThePlayerOnlyWhenItWasFetchedWhole) {
    const FetchCase& c = GetParam();
    MovieServer server;
    startPreview();
    if (c.says == nullptr) {
        play(server.url(c.path));
        EXPECT_EQ(fetch(QStringLiteral("movie/") + movieToken(view())),
                  QStringLiteral("200:%1").arg(server.movieSize()));
        return;
    }
    preview.Navigate(server.url(c.path));
    waitForMessage(QString::fromUtf8(c.says));
    EXPECT_TRUE(movieToken(view()).isEmpty());
    EXPECT_TRUE(shownMessage().contains(server.url(c.path))) << shownMessage().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Transfers, WebMovie,
    ::testing::Values(FetchCase{"/movies/red.swf", nullptr}, FetchCase{"/redirect/3", nullptr},
                      FetchCase{"/redirect/20", nullptr},
                      FetchCase{"/redirect/21", "too many redirects (more than 20"},
                      FetchCase{"/gzip", nullptr}, FetchCase{"/missing", "HTTP 404 Not Found"},
                      FetchCase{"/to-file", "refused a redirect to file:///etc/hostname"},
                      FetchCase{"/truncated", "ended before the whole body arrived"},
                      FetchCase{"/text.swf", "it is not a Flash movie"},
                      FetchCase{"/declares-too-much.swf",
                                "is too large to preview (2.00 GiB; the preview plays "
                                "movies of up to 128.00 MiB). Save keeps it."},
                      FetchCase{"/announces-too-much.swf", "is too large to preview (200.00 MiB"}));

// A name under "localhost" is the machine itself to the program's transfers, whatever the system's resolver
// says: the preview reaches such a host as scans and saves do.
TEST_F(Preview, FetchesFromHostsTheTransfersResolve) {
    MovieServer server;
    startPreview();
    QUrl address = server.url("/movies/red.swf");
    address.setHost(QStringLiteral("movies.corvelle.localhost"));
    play(address.toString());
    EXPECT_EQ(fetch(QStringLiteral("movie/") + movieToken(view())),
              QStringLiteral("200:%1").arg(server.movieSize()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsRed(view()); }, MOVIE_TIMEOUT_MS));
}

// Local files that are no movie the preview plays are told, not handed to the player: the preview never
// holds a huge file.
TEST_F(Preview, SaysWhyALocalFileIsNoMovieToPlay) {
    startPreview();
    test::TempDir folder;
    test::writeFile(folder / "page.swf", "<html>not a movie</html>");
    test::writeFile(folder / "empty.swf", "");
    {
        // A file of 5 GiB that takes no room on the disk.
        test::writeFile(folder / "huge.swf", redMovie());
        std::filesystem::resize_file(folder / "huge.swf", std::uintmax_t{5} << 30);
    }
    std::string declaresTooMuch = redMovie();
    declaresTooMuch.replace(4, 4, std::string("\x00\x00\x00\x40", 4));
    test::writeFile(folder / "declares.swf", declaresTooMuch);
    const struct {
        const char* name;
        const char* says;
    } cases[] = {
        {"page.swf", ": it is not a Flash movie"},
        {"empty.swf", ": it is not a Flash movie"},
        {"huge.swf",
         " is too large to preview (5.00 GiB; the preview plays movies of up to 128.00 MiB). Save keeps it."},
        {"declares.swf", " is too large to preview (1.00 GiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        preview.navigateToFile(folder / c.name);
        waitForMessage(QString::fromStdString((folder / c.name).string()) + QString::fromUtf8(c.says));
        EXPECT_TRUE(movieToken(view()).isEmpty());
    }
}

// A cached movie that vanished since it was listed: the preview says so in plain words.
TEST_F(Preview, SaysWhyALocalMovieCannotBeShown) {
    startPreview();
    test::TempDir folder;
    preview.navigateToFile(folder / "gone.swf");
    waitForMessage(QString::fromStdString((folder / "gone.swf").string()) +
                   QStringLiteral(": No such file or directory"));
    EXPECT_TRUE(shownMessage().startsWith(QStringLiteral("This movie cannot be shown.")));
    EXPECT_TRUE(movieToken(view()).isEmpty());
}

// The player page reaches the movie it plays and the player's own files, and nothing else: no other
// token, no path outside the player's files, no local file, no other origin, no window.
TEST_F(Preview, ServesThePlayerPageNothingButItsMovie) {
    MovieServer server;
    startPreview();
    test::TempDir folder;
    test::writeFile(folder / "red.swf", redMovie());
    play(server.url("/movies/red.swf"));
    const QString earlier = movieToken(view());
    play(QString::fromStdString((folder / "red.swf").string()));
    const QString current = movieToken(view());
    ASSERT_NE(earlier, current);

    EXPECT_EQ(fetch(QStringLiteral("movie/") + current), QStringLiteral("200:%1").arg(server.movieSize()));
    EXPECT_TRUE(fetch(QStringLiteral("ruffle/ruffle.js")).startsWith(QStringLiteral("200:")));
    for (const QString& address :
         {QStringLiteral("movie/") + earlier, QStringLiteral("movie/0123456789abcdef0123456789abcdef"),
          QStringLiteral("ruffle/../../../../etc/hostname"),
          QStringLiteral("ruffle/%2e%2e%2f%2e%2e%2fetc%2fhostname"), QStringLiteral("ruffle/"),
          QStringLiteral("file:///etc/hostname"),
          QString::fromStdString("file://" + (folder / "red.swf").string()),
          QStringLiteral("corvelle://res/132")}) {
        EXPECT_EQ(fetch(address), QStringLiteral("error")) << address.toStdString();
    }
    EXPECT_EQ(script(QStringLiteral("window.open('https://corvelle.example.org/') === null")).toBool(), true);

    // A page cannot take the preview to a local file either.
    QSignalSpy addresses(view(), &QWebEngineView::urlChanged);
    script(QStringLiteral("location.href = 'file:///etc/hostname'; 0"));
    play(server.url("/movies/red.swf"));
    for (const QList<QVariant>& change : addresses) {
        EXPECT_EQ(change.at(0).toUrl().scheme(), QStringLiteral("corvelle"));
    }
}

// Going elsewhere while a movie still arrives abandons its transfer: the server sees the connection go.
TEST_F(Preview, AbandonsAMovieThatIsStillArriving) {
    std::atomic<bool> started = false;
    std::atomic<bool> abandoned = false;
    test::LoopbackServer server;
    server.http().Get("/slow.swf", [&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/x-shockwave-flash",
                                              [&](size_t, httplib::DataSink& sink) {
                                                  started = sink.write(redMovie().data(), 8);
                                                  for (int tick = 0; tick < 400; ++tick) {
                                                      std::this_thread::sleep_for(25ms);
                                                      if (!sink.write(" ", 1)) {
                                                          abandoned = true;
                                                          break;
                                                      }
                                                  }
                                                  return false;
                                              });
    });
    server.http().set_keep_alive_timeout(1);
    server.start();
    startPreview();
    preview.Navigate(QString::fromStdString(server.url("/slow.swf")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, PAGE_TIMEOUT_MS));
    ASSERT_TRUE(loads([&] { preview.LoadFromResource(IDR_HTML_START); }));
    EXPECT_EQ(view()->url(), QUrl(QStringLiteral("corvelle://res/132")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return abandoned.load(); }, PAGE_TIMEOUT_MS));
}

}  // namespace
}  // namespace corvelle

#include "PreviewCtrlTest.moc"
