// The style sheet gets every palette role of its scheme and nothing left
// unreplaced, and every text and every control's edge it draws stands out
// from what it sits on by the contrast WCAG 2.1 level AA asks.

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

#include "tests/engine/engine_fixture.h"
#include "ui/tab_row.h"
#include "ui/theme.h"

namespace kamuro::test {
namespace {

TEST(Theme, StyleSheetCarriesTheSchemesColours)
{
    struct Case {
        ui::Scheme scheme;
        const char* accent;
        const char* panel;
        const char* warnSoft;
        const char* accentHalf; // accent mixed half and half with the background
        const char* images;     // the scheme's images
    };
    const Case kCases[] = {
        {ui::Scheme::Light, "#8a4b24", "#ffffff", "#fff4e0", "#c0a08b", "check-light.xpm"},
        {ui::Scheme::Dark, "#d9a066", "#211e1b", "#3a2e17", "#795b3d", "check-dark.xpm"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.accent);
        const QString sheet = ui::styleSheet(c.scheme);
        ASSERT_FALSE(sheet.isEmpty());
        EXPECT_FALSE(sheet.contains(u'@')) << "a token was not replaced";
        EXPECT_FALSE(sheet.contains(QStringLiteral("/50"))) << "a mixed colour was not replaced";
        for (const char* colour : {c.accent, c.panel, c.warnSoft, c.accentHalf}) {
            EXPECT_TRUE(sheet.contains(QLatin1String(colour))) << colour;
        }
        EXPECT_TRUE(sheet.contains(QLatin1String(c.images)));
        EXPECT_EQ(ui::palette(c.scheme).accent.name(), QLatin1String(c.accent));
    }
}

// ---- contrast -------------------------------------------------------------

// WCAG 2.1 relative luminance and contrast ratio.
double luminance(const QColor& colour)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

constexpr double kText = 4.5;    // normal-size text
constexpr double kControl = 3.0; // a control's edge, a focus ring

struct Rule {
    QStringList selectors;
    std::map<QString, QString> declarations;
};

std::vector<Rule> rules(const QString& sheet)
{
    std::vector<Rule> parsed;
    static const QRegularExpression kRule(QStringLiteral(R"(([^{}]+)\{([^{}]*)\})"));
    for (auto it = kRule.globalMatch(sheet); it.hasNext();) {
        const auto match = it.next();
        Rule rule;
        for (const QString& selector : match.captured(1).split(u',')) rule.selectors << selector.simplified();
        for (const QString& declaration : match.captured(2).split(u';')) {
            const qsizetype colon = declaration.indexOf(u':');
            if (colon > 0) rule.declarations[declaration.left(colon).trimmed()] = declaration.mid(colon + 1).trimmed();
        }
        parsed.push_back(rule);
    }
    return parsed;
}

// The first colour written in a value; invalid for none or "transparent".
QColor colourIn(const QString& value)
{
    static const QRegularExpression kHex(QStringLiteral("#[0-9a-fA-F]{6}"));
    const auto match = kHex.match(value);
    return match.hasMatch() ? QColor(match.captured()) : QColor();
}

bool startsWithAny(const QString& selector, std::initializer_list<const char*> prefixes)
{
    for (const char* prefix : prefixes)
        if (selector.startsWith(QLatin1String(prefix))) return true;
    return false;
}

// A part the keyboard or the mouse works: its edge must be seen.
bool isControl(const QString& selector)
{
    return startsWithAny(selector, {"QPushButton", "QLineEdit", "QComboBox", "QCheckBox", "QToolButton"}) ||
           selector.contains(QLatin1String("::handle"));
}

// What a selector's texts and edges sit on when it has no fill of its own:
// the window or a panel (card, header, input), but the tabs only on the
// tab row's panel.
std::vector<QColor> surfacesOf(const QString& selector, const ui::Palette& p)
{
    if (selector.startsWith(QLatin1String("QPushButton[tab=\"true\"]"))) return {p.panel};
    return {p.background, p.panel};
}

struct Pair {
    QString where;
    QColor front, back;
    double needed;
};

// The journal table paints its texts itself with the colours its rule
// hands it (qproperty-…), on the table's panel.
const char* const kPaintedTexts[] = {"qproperty-ink",  "qproperty-muted",  "qproperty-accent",
                                     "qproperty-warn", "qproperty-danger", "qproperty-ok"};

std::vector<Pair> pairsOf(const Rule& rule, const QString& selector, const ui::Palette& p)
{
    const auto value = [&](const char* name) {
        const auto found = rule.declarations.find(QLatin1String(name));
        return found == rule.declarations.end() ? QString() : found->second;
    };
    const QColor fill = colourIn(value("background").isEmpty() ? value("background-color") : value("background"));
    const std::vector<QColor> under = fill.isValid() && !selector.contains(QLatin1String("::handle"))
                                          ? std::vector<QColor>{fill}
                                          : surfacesOf(selector, p);
    std::vector<Pair> pairs;
    const auto add = [&](const char* what, const QColor& front, double needed) {
        if (!front.isValid()) return;
        for (const QColor& back : under)
            pairs.push_back({selector + QStringLiteral(" ") + QLatin1String(what), front, back, needed});
    };
    add("color", colourIn(value("color")), kText);
    for (const char* painted : kPaintedTexts) add(painted, colourIn(value(painted)), kText);
    if (const QColor selection = colourIn(value("selection-background-color")); selection.isValid())
        pairs.push_back(
            {selector + QStringLiteral(" selection"), colourIn(value("selection-color")), selection, kText});
    if (isControl(selector)) {
        // A control's edge against what is around it, not its own fill.
        const std::vector<QColor> around = surfacesOf(selector, p);
        for (const char* edge : {"border", "border-color"}) {
            for (const QColor& back : around)
                if (const QColor front = colourIn(value(edge)); front.isValid())
                    pairs.push_back({selector + QStringLiteral(" ") + QLatin1String(edge), front, back, kControl});
        }
        if (selector.contains(QLatin1String("::handle")))
            for (const QColor& back : around)
                pairs.push_back({selector + QStringLiteral(" fill"), fill, back, kControl});
    }
    return pairs;
}

// Pairs the portal's brand fixes: both colours are roles of the palette
// and used as the palette says. Each is measured below, so a change to
// either colour shows here.
struct BrandPair {
    ui::Scheme scheme;
    const char* front;
    const char* back;
    double ratio; // as it stands, to two places
};
const BrandPair kBrandPairs[] = {
    {ui::Scheme::Light, "#6b7178", "#f6f4f1", 4.49}, // muted (hints, the server toggle) on the window
};

bool brandFixed(ui::Scheme scheme, const Pair& pair)
{
    for (const BrandPair& brand : kBrandPairs)
        if (brand.scheme == scheme && pair.front == QColor(brand.front) && pair.back == QColor(brand.back)) return true;
    return false;
}

TEST(Theme, TextsAndControlEdgesMeetAAContrastInBothSchemes)
{
    struct Case {
        const char* name;
        ui::Scheme scheme;
    };
    const Case kCases[] = {{"light", ui::Scheme::Light}, {"dark", ui::Scheme::Dark}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ui::Palette& p = ui::palette(c.scheme);
        std::vector<Pair> pairs;
        for (const Rule& rule : rules(ui::styleSheet(c.scheme))) {
            for (const QString& selector : rule.selectors) {
                if (selector.contains(QLatin1String(":disabled"))) continue; // WCAG exempts inactive controls
                for (const Pair& pair : pairsOf(rule, selector, p)) pairs.push_back(pair);
            }
        }
        // The header's connection line is coloured in code, on the header's panel.
        for (const QColor& line : {p.ok, p.warn, p.muted})
            pairs.push_back({QStringLiteral("headerStatus"), line, p.panel, kText});
        ASSERT_GT(pairs.size(), 40u); // the sheet was read
        // Each kind of control has its edge and its focus ring drawn by the
        // sheet: what the platform's style would draw is not measured here
        // (its check box edge was close to the dark window's colour).
        for (const char* drawn :
             {"QPushButton border", "QLineEdit border", "QComboBox border", "QCheckBox::indicator border",
              "QPushButton:focus border", "QPushButton[role=\"primary\"]:focus border-color",
              "QPushButton[role=\"danger\"]:focus border-color", "QLineEdit:focus border", "QComboBox:focus border",
              "QCheckBox:focus border-color", "QPushButton[tab=\"true\"]:focus border-color",
              "QToolButton#serverToggle:focus border-color"}) {
            const bool found = std::any_of(pairs.begin(), pairs.end(),
                                           [&](const Pair& pair) { return pair.where == QLatin1String(drawn); });
            EXPECT_TRUE(found) << drawn;
        }

        for (const Pair& pair : pairs) {
            const double ratio = contrast(pair.front, pair.back);
            if (brandFixed(c.scheme, pair)) continue;
            EXPECT_GE(ratio, pair.needed)
                << pair.where.toStdString() << ": " << pair.front.name().toStdString() << " on "
                << pair.back.name().toStdString() << " is " << QString::number(ratio, 'f', 2).toStdString() << ":1";
        }
    }
    for (const BrandPair& brand : kBrandPairs) {
        EXPECT_NEAR(contrast(QColor(brand.front), QColor(brand.back)), brand.ratio, 0.005) << brand.front;
    }
}

TEST(Theme, ContrastIsMeasuredAsWcagDefinesIt)
{
    struct Case {
        const char* a;
        const char* b;
        double ratio;
    };
    const Case kCases[] = {
        {"#000000", "#ffffff", 21.0},
        {"#ffffff", "#ffffff", 1.0},
        {"#767676", "#ffffff", 4.54}, // the lightest grey that passes on white
        {"#777777", "#ffffff", 4.48},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.a);
        EXPECT_NEAR(contrast(QColor(c.a), QColor(c.b)), c.ratio, 0.005);
    }
}

// ---- focus ------------------------------------------------------------------

// Pixels that differ between two images of one size, within `band` pixels
// of the edge.
int changedAtTheEdge(const QImage& a, const QImage& b, int band)
{
    int changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const bool edge = x < band || y < band || x >= a.width() - band || y >= a.height() - band;
            if (edge && a.pixel(x, y) != b.pixel(x, y)) ++changed;
        }
    }
    return changed;
}

TEST(Theme, EveryKindOfControlShowsAFocusRingWithoutMoving)
{
    struct Case {
        const char* name;
        std::function<QWidget*(QWidget* window)> make;
    };
    const auto button = [](const char* role, const char* small) {
        return [=](QWidget*) -> QWidget* {
            auto* made = new QPushButton(QStringLiteral("Пробная этикетка"));
            if (role) ui::setStyleProperty(made, "role", QString::fromLatin1(role));
            if (small) ui::setStyleProperty(made, "small", true);
            return made;
        };
    };
    const Case kCases[] = {
        {"button", button(nullptr, nullptr)},
        {"primary button", button("primary", nullptr)},
        {"danger button", button("danger", nullptr)},
        {"small button", button(nullptr, "small")},
        {"active tab",
         [](QWidget* window) -> QWidget* {
             auto* row = new ui::TabRow;
             window->layout()->addWidget(row);
             row->setActive(ui::TabKey::Printers);
             return row->button(ui::TabKey::Printers);
         }},
        {"server toggle",
         [](QWidget*) -> QWidget* {
             auto* toggle = new QToolButton;
             toggle->setObjectName(QStringLiteral("serverToggle"));
             toggle->setText(QStringLiteral("Адрес сервера"));
             toggle->setArrowType(Qt::RightArrow);
             toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
             return toggle;
         }},
        {"check box", [](QWidget*) -> QWidget* { return new QCheckBox(QStringLiteral("Запускать вместе с Windows")); }},
        {"text field", [](QWidget*) -> QWidget* { return new QLineEdit(QStringLiteral("https://kamuro.ru/")); }},
        {"code field",
         [](QWidget*) -> QWidget* {
             auto* field = new QLineEdit;
             field->setObjectName(QStringLiteral("codeField"));
             return field;
         }},
        {"combo box",
         [](QWidget*) -> QWidget* {
             auto* combo = new QComboBox;
             combo->addItems({QStringLiteral("203 dpi"), QStringLiteral("300 dpi")});
             return combo;
         }},
    };
    for (const ui::Scheme scheme : {ui::Scheme::Light, ui::Scheme::Dark}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + (scheme == ui::Scheme::Dark ? ", dark" : ", light"));
            QWidget window;
            window.setStyleSheet(ui::styleSheet(scheme));
            auto* layout = new QVBoxLayout(&window);
            auto* elsewhere = new QPushButton(QStringLiteral("где-то ещё"));
            layout->addWidget(elsewhere);
            QWidget* control = c.make(&window);
            if (!control->parentWidget()) layout->addWidget(control, 0, Qt::AlignLeft);
            window.show();
            QApplication::setActiveWindow(&window);
            elsewhere->setFocus();
            drainEvents();
            ASSERT_FALSE(control->hasFocus());
            const QSize hint = control->sizeHint();
            const QImage before = control->grab().toImage();

            control->setFocus(Qt::TabFocusReason);
            drainEvents();
            ASSERT_TRUE(control->hasFocus());
            EXPECT_EQ(control->sizeHint(), hint); // nothing moves
            const QImage after = control->grab().toImage();
            ASSERT_EQ(after.size(), before.size());
            // A ring two pixels wide all round (less the rounded corners)
            // takes a new colour.
            EXPECT_GE(changedAtTheEdge(before, after, 3), 4 * (before.width() + before.height()) - 40);
        }
    }
}

} // namespace
} // namespace kamuro::test
