/*
 * Supplies the program's modal boxes through one replaceable object. dialogs() returns the
 * installed replacement or, when there is none, the built-in object that shows Qt's file and
 * message dialogs, so callers need not know which one answers.
 */
#include "controls/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

namespace corvelle {

namespace {

class QtDialogs final : public Dialogs {
public:
    QString saveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix) override {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(filter);
        dialog.setDefaultSuffix(defaultSuffix);
        // Qt's own dialog asks before overwriting, as the native one may not on every desktop.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // AnyFile admits a name that does not exist yet. An accepted dialog without a file counts
        // as cancelled.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return {};
        }
        return dialog.selectedFiles().constFirst();
    }

    QString existingFolder(QWidget* parent, const QString& title) override {
        return QFileDialog::getExistingDirectory(
            parent, title, QString(), QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    }

    void message(QWidget* parent, const QString& text, const QString& caption, Icon icon) override {
        // Exclamation has no test of its own and takes the last branch, a warning.
        const QMessageBox::Icon shown = icon == Icon::Error         ? QMessageBox::Critical
                                        : icon == Icon::Information ? QMessageBox::Information
                                                                    : QMessageBox::Warning;
        QMessageBox box(shown, caption, text, QMessageBox::Ok, parent);
        box.exec();
    }
};

QtDialogs qtDialogs;
// Not owned: whoever installs a replacement keeps it alive until setDialogs puts something else in
// its place.
Dialogs* installed = nullptr;

}  // namespace

Dialogs& dialogs() {
    return installed != nullptr ? *installed : qtDialogs;
}

void setDialogs(Dialogs* replacement) {
    installed = replacement;
}

}  // namespace corvelle
