#pragma once

#include <QString>

class QWidget;

namespace corvelle {

// The one way the program asks the user something or tells them something in a modal box. The real
// program shows Qt's dialogs; tests install their own answers (see setDialogs) and read what was shown.
class Dialogs {
public:
    enum class Icon { Error, Exclamation, Information };

    virtual ~Dialogs() = default;

    // A Save dialog: a file name with one filter ("Save as  (*.swf)"), a default suffix that is added to a
    // name typed without one, and a question before an existing file is overwritten. Returns the chosen
    // full path, or an empty string when the user cancels.
    virtual QString saveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix) = 0;

    // A folder chooser with a title. Returns the chosen folder, or an empty string when the user cancels.
    virtual QString existingFolder(QWidget* parent, const QString& title) = 0;

    // A message with an OK button.
    virtual void message(QWidget* parent, const QString& text, const QString& caption, Icon icon) = 0;
};

// The dialogs in force: Qt's, unless a test installed others.
Dialogs& dialogs();

// Installs other dialogs (not owned); nullptr goes back to Qt's. For tests.
void setDialogs(Dialogs* replacement);

}  // namespace corvelle
