#include "ui/theme.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QFontDatabase>
#include <QPalette>
#include <QRegularExpression>
#include <QStyle>
#include <QWidget>

#include "render/fonts.h"

namespace kamuro::ui {

namespace {

// The colour table of the window, light and dark, role by role.
const Palette kLight{
    QColor("#f6f4f1"), QColor("#ffffff"), QColor("#1f2328"), QColor("#6b7178"), QColor("#e6e0da"), QColor("#8a4b24"),
    QColor("#ffffff"), QColor("#f5ebe3"), QColor("#9a5b00"), QColor("#fff4e0"), QColor("#b3261e"), QColor("#1f7a43"),
};
const Palette kDark{
    QColor("#181614"), QColor("#211e1b"), QColor("#ebe7e3"), QColor("#a39b94"), QColor("#38312b"), QColor("#d9a066"),
    QColor("#1e1209"), QColor("#3a2a1d"), QColor("#f0b75c"), QColor("#3a2e17"), QColor("#ff8a80"), QColor("#7fd39b"),
};

QColor role(const Palette& p, const QString& name)
{
    static const std::pair<const char*, QColor Palette::*> kRoles[] = {
        {"background", &Palette::background},
        {"panel", &Palette::panel},
        {"ink", &Palette::ink},
        {"muted", &Palette::muted},
        {"line", &Palette::line},
        {"accent", &Palette::accent},
        {"accentInk", &Palette::accentInk},
        {"accentSoft", &Palette::accentSoft},
        {"warn", &Palette::warn},
        {"warnSoft", &Palette::warnSoft},
        {"danger", &Palette::danger},
        {"ok", &Palette::ok},
    };
    for (const auto& [key, member] : kRoles) {
        if (name == QLatin1String(key)) return p.*member;
    }
    return QColor();
}

QColor mixed(const QColor& colour, const QColor& base, int percent)
{
    const auto channel = [&](int a, int b) { return (a * percent + b * (100 - percent) + 50) / 100; };
    return QColor(channel(colour.red(), base.red()), channel(colour.green(), base.green()),
                  channel(colour.blue(), base.blue()));
}

QString templateText()
{
    QFile file(QStringLiteral(":/kamuro/style/kamuro.qss"));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

const Palette& palette(Scheme scheme) { return scheme == Scheme::Dark ? kDark : kLight; }

QString styleSheet(Scheme scheme)
{
    const Palette& p = palette(scheme);
    // Comments go first: they speak of tokens without being styles.
    static const QRegularExpression kComment(QStringLiteral(R"(/\*.*?\*/)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    QString sheet = templateText().remove(kComment);
    sheet.replace(QStringLiteral("@scheme"), scheme == Scheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
    const auto colourOf = [&](const QString& token) {
        return token.startsWith('@') ? role(p, token.mid(1)) : QColor(token);
    };
    // Replaces each match of `pattern` by the colour `make` gives; an
    // unknown role stays as written, so a misspelt token is easy to find.
    const auto replaceAll = [&](const QRegularExpression& pattern, const auto& make) {
        for (auto match = pattern.match(sheet); match.hasMatch();) {
            const QColor colour = make(match);
            qsizetype next = match.capturedEnd();
            if (colour.isValid()) {
                sheet.replace(match.capturedStart(), match.capturedLength(), colour.name());
                next = match.capturedStart() + 7;
            }
            match = pattern.match(sheet, next);
        }
    };
    // Mixed colours first, so "@accent/50" is not read as "@accent" + "/50".
    static const QRegularExpression kMixed(QStringLiteral(R"((@[A-Za-z]+|#[0-9A-Fa-f]{6})/(\d{1,3}))"));
    replaceAll(kMixed, [&](const QRegularExpressionMatch& match) {
        const QColor colour = colourOf(match.captured(1));
        return colour.isValid() ? mixed(colour, p.background, match.captured(2).toInt()) : QColor();
    });
    static const QRegularExpression kRole(QStringLiteral(R"(@([A-Za-z]+))"));
    replaceAll(kRole, [&](const QRegularExpressionMatch& match) { return role(p, match.captured(1)); });
    return sheet;
}

namespace {

// The label fonts built into the program serve the window too: where Segoe
// UI is missing (Wine, Linux) the Russian text is drawn in DejaVu Sans, not
// in whatever face the system substitutes (Wine picks a serif one).
void addBuiltInFonts()
{
    static const bool added = [] {
        const LabelFonts& fonts = loadLabelFonts();
        for (const auto bytes : {fonts.raw.regular, fonts.raw.bold}) {
            QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
        }
        return true;
    }();
    (void)added;
}

} // namespace

QFont uiFont()
{
    addBuiltInFonts();
    QFont font;
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans"),
                      QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(), QStringLiteral("sans-serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(14);
    return font;
}

QFont monospaceFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(14);
    return font;
}

void applyTheme(QApplication& app, Scheme scheme)
{
    const Palette& p = palette(scheme);
    QPalette native;
    native.setColor(QPalette::Window, p.background);
    native.setColor(QPalette::WindowText, p.ink);
    native.setColor(QPalette::Base, p.panel);
    native.setColor(QPalette::AlternateBase, p.background);
    native.setColor(QPalette::Text, p.ink);
    native.setColor(QPalette::Button, p.panel);
    native.setColor(QPalette::ButtonText, p.ink);
    native.setColor(QPalette::PlaceholderText, p.muted);
    native.setColor(QPalette::Highlight, p.accentSoft);
    native.setColor(QPalette::HighlightedText, p.ink);
    native.setColor(QPalette::ToolTipBase, p.panel);
    native.setColor(QPalette::ToolTipText, p.ink);
    native.setColor(QPalette::Link, p.accent);
    native.setColor(QPalette::Mid, p.line);
    native.setColor(QPalette::Dark, p.line);
    native.setColor(QPalette::Light, p.panel);
    native.setColor(QPalette::BrightText, p.accentInk);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        native.setColor(QPalette::Disabled, role, mixed(p.ink, p.background, 50));
    }
    app.setFont(uiFont());
    app.setPalette(native);
    app.setStyleSheet(styleSheet(scheme));
}

void setStyleProperty(QWidget* widget, const char* name, const QVariant& value)
{
    if (widget->property(name) == value) return;
    widget->setProperty(name, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace kamuro::ui
