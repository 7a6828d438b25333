#pragma once
// Qt's own texts in Russian: the buttons of a system question ("Да",
// "Нет"), the file chooser, a text field's context menu. Debian installs
// the catalogue with Qt's other translations; the Windows program carries
// it in "translations" beside kamuro-cex.exe.

class QCoreApplication;

namespace kamuro::shell {

// Loads "qtbase_ru.qm" from Qt's translations folder, else from the
// program's own "translations" folder, and installs it in `app`. False when
// neither has it: Qt's texts then stay English.
bool installQtRussian(QCoreApplication& app);

} // namespace kamuro::shell
