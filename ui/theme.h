#pragma once
// The window's look: two colour schemes of twelve roles, and the one style
// sheet (assets/style/kamuro.qss) with the roles put in.

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;
class QWidget;

namespace kamuro::ui {

enum class Scheme { Light, Dark };

struct Palette {
    QColor background; // window, dialog box
    QColor panel;      // header, tab row, cards, tables, inputs, buttons
    QColor ink;        // text
    QColor muted;      // hints, table heads, details, inactive tabs
    QColor line;       // borders and separators
    QColor accent;     // brand, primary buttons, active tab text, focus
    QColor accentInk;  // text on accent
    QColor accentSoft; // active tab background, focus ring
    QColor warn;       // offline line, warnings, "unsure" states
    QColor warnSoft;   // warning boxes, update banner
    QColor danger;     // errors, failed rows, the unpair button
    QColor ok;         // online line, good states
};

const Palette& palette(Scheme scheme);

// The style sheet with every "@role" replaced by the scheme's colour and
// every "@role/N" (or "#rrggbb/N") by that colour mixed N % with the
// background; "@scheme" becomes "light" or "dark" (for the images it names).
QString styleSheet(Scheme scheme);

// "Segoe UI", else the system's sans-serif, 14 px.
QFont uiFont();
// Consolas, else "DejaVu Sans Mono", at the window's size.
QFont monospaceFont();

// Sets the font, a QPalette matching the scheme (so native parts such as
// menus and placeholders agree) and the style sheet on the application.
void applyTheme(QApplication& app, Scheme scheme);

// Sets a dynamic property that the style sheet selects on (kind, role,
// large, ...) and re-polishes the widget so the change shows.
void setStyleProperty(QWidget* widget, const char* name, const QVariant& value);

} // namespace kamuro::ui
