#include "pages/MovieDownloads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <thread>

#include <QEventLoop>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>

#include "flash/Transfer.h"
#include "platform/InternetError.h"

namespace corvelle {
namespace {

// A save that ends sooner than this shows no progress window at all.
constexpr int SHOW_PROGRESS_AFTER_MS = 300;
constexpr int PROGRESS_UPDATE_MS = 100;
// Steps of the bar for each movie: thousandths of its announced length.
constexpr int BAR_STEPS = 1000;

// What the worker and the progress window share.
struct Progress {
    explicit Progress(std::atomic<bool>& stop) : cancel(stop) {}
    std::atomic<bool>& cancel;
    std::atomic<size_t> current{0};
    TransferProgress transfer;
};

MovieFailure failureOf(const MovieDownload& movie, const std::string& reason) {
    return MovieFailure{movie.name, movie.url, QString::fromStdString(reason)};
}

bool isCancel(const InternetError& error) {
    return error.kind() == InternetError::Kind::Cancelled;
}

DownloadRun downloadAll(const std::vector<MovieDownload>& movies, Progress& progress) {
    DownloadRun run;
    TransferOptions options;
    options.cancel = &progress.cancel;
    options.progress = &progress.transfer;
    for (size_t index = 0; index < movies.size(); ++index) {
        if (progress.cancel) {
            run.cancelled = true;
            break;
        }
        progress.transfer.bytes = 0;
        progress.transfer.expected = 0;
        progress.current = index;
        const MovieDownload& movie = movies[index];
        try {
            const TransferResult download = DownloadFile(movie.url, movie.target, options);
            if (download.ok()) {
                ++run.saved;
            } else if (download.outcome == Outcome::Cancelled) {
                run.cancelled = true;
                break;
            } else {
                run.notSaved.push_back(failureOf(movie, download.reason));
            }
        } catch (const InternetError& error) {
            if (isCancel(error)) {
                run.cancelled = true;
            } else {
                run.stoppedBy = failureOf(movie, error.what());
            }
            break;
        } catch (const std::exception& error) {
            run.stoppedBy = failureOf(movie, error.what());
            break;
        }
    }
    return run;
}

void showProgress(QProgressDialog& dialog, QProgressBar& bar, const std::vector<MovieDownload>& movies,
                  const Progress& progress) {
    const size_t index = std::min(progress.current.load(), movies.size() - 1);
    const auto bytes = static_cast<qint64>(progress.transfer.bytes.load());
    const auto expected = static_cast<qint64>(progress.transfer.expected.load());
    const QLocale locale;
    QString text =
        movies.size() > 1
            ? QStringLiteral("Saving %1 of %2: %3").arg(index + 1).arg(movies.size()).arg(movies[index].name)
            : QStringLiteral("Saving %1").arg(movies[index].name);
    text += QLatin1Char('\n');
    text += expected > 0 ? QStringLiteral("%1 of %2 received")
                               .arg(locale.formattedDataSize(std::min(bytes, expected)),
                                    locale.formattedDataSize(expected))
                         : QStringLiteral("%1 received").arg(locale.formattedDataSize(bytes));
    dialog.setLabelText(text);
    // The bar runs over all the movies, each taking an equal share, filled as its bytes arrive.
    const auto count = static_cast<int>(movies.size());
    if (count == 1 && expected == 0) {
        bar.setRange(0, 0);  // a busy bar: the size is not known
        return;
    }
    const int share = expected > 0 ? static_cast<int>(std::min(bytes, expected) * BAR_STEPS / expected) : 0;
    bar.setRange(0, count * BAR_STEPS);
    bar.setValue(static_cast<int>(index) * BAR_STEPS + share);
}

// Runs work on a thread of its own while a modal progress window owned by parent (shown once the work lasts
// long enough to notice) is kept up to date by show. Its Cancel button, Escape, and the loop ended from
// outside set cancel.
void runWithProgress(QWidget* parent, std::atomic<bool>& cancel, const std::function<void()>& work,
                     const std::function<void(QProgressDialog&, QProgressBar&)>& show) {
    std::atomic<bool> finished = false;
    QEventLoop loop;

    // On the heap: it belongs to parent as well, and goes with parent should that go first.
    QPointer<QProgressDialog> dialog = new QProgressDialog(parent);
    auto* bar = new QProgressBar;
    dialog->setBar(bar);  // the bar is set directly: the dialog's own setValue would handle events
    dialog->setWindowTitle(QString::fromLatin1(SAVE_PROGRESS_TITLE));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumWidth(360);
    QObject::connect(dialog, &QProgressDialog::canceled, dialog, [&cancel] { cancel = true; });
    // Escape closes a dialog without its Cancel button; here it cancels all the same.
    QObject::connect(dialog, &QDialog::rejected, dialog, [&cancel] { cancel = true; });
    QTimer updates;
    QObject::connect(&updates, &QTimer::timeout, dialog, [&] { show(*dialog, *bar); });
    show(*dialog, *bar);
    // Shown by a clock of our own: the dialog's own showing depends on the values set through it.
    QTimer::singleShot(SHOW_PROGRESS_AFTER_MS, dialog, [dialog, &finished, &cancel] {
        if (!finished && !cancel) {
            dialog->show();
        }
    });
    updates.start(PROGRESS_UPDATE_MS);

    std::thread worker([&] {
        work();
        finished = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    if (!finished) {
        // The loop was ended from outside (the application quits): end the transfer too.
        cancel = true;
    }
    worker.join();
    updates.stop();
    delete dialog;
}

void showSetProgress(QProgressDialog& dialog, QProgressBar& bar, const QString& what,
                     const FindProgress& progress) {
    const uint32_t done = progress.filesDone.load();
    const uint32_t known = std::max(progress.filesKnown.load(), done);
    const auto bytes = static_cast<qint64>(progress.bytesDone.load() + progress.current.bytes.load());
    dialog.setLabelText(QStringLiteral("Saving %1 with the files it loads\n%2 of %3 files, %4 received")
                            .arg(what)
                            .arg(done)
                            .arg(known)
                            .arg(QLocale().formattedDataSize(bytes)));
    if (known == 0) {
        bar.setRange(0, 0);
        return;
    }
    bar.setRange(0, static_cast<int>(known));
    bar.setValue(static_cast<int>(done));
}

}  // namespace

DownloadRun downloadMovies(QWidget* parent, const std::vector<MovieDownload>& movies,
                           std::atomic<bool>& cancel) {
    if (movies.empty()) {
        return {};
    }
    Progress progress(cancel);
    DownloadRun run;
    runWithProgress(
        parent, cancel, [&] { run = downloadAll(movies, progress); },
        [&](QProgressDialog& dialog, QProgressBar& bar) { showProgress(dialog, bar, movies, progress); });
    return run;
}

Result<CompleteSetReport> saveCompleteSetShowingProgress(QWidget* parent, const CompleteSave& save,
                                                         std::atomic<bool>& cancel) {
    FindProgress progress;
    CompleteSetOptions options;
    options.find.cancel = &cancel;
    options.find.progress = &progress;
    Result<CompleteSetReport> result;
    runWithProgress(
        parent, cancel,
        [&] {
            try {
                result = saveCompleteSet(save.source, save.movies, save.folder, options);
            } catch (const std::exception& error) {
                result = Result<CompleteSetReport>::failed(error.what());
            }
        },
        [&](QProgressDialog& dialog, QProgressBar& bar) {
            showSetProgress(dialog, bar, save.what, progress);
        });
    return result;
}

}  // namespace corvelle
