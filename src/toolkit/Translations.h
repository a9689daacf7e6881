#pragma once
// Qt's own Japanese texts for the standard dialogs and buttons (open and
// save dialogs, message box buttons, the command-line help), whatever the
// desktop's language: every other text of the program is Japanese too.

class QCoreApplication;

namespace trevalon {

// Loads Qt's Japanese translations into app. False when they are not
// installed; the dialogs then stay in Qt's English.
bool InstallTranslations(QCoreApplication& app);

}  // namespace trevalon
