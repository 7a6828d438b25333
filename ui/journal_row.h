#pragma once
// One row of the jobs table: when, what, where to, who sent it, the outcome
// (status and detail) and the entry's buttons. The row paints its texts
// itself; only the buttons are widgets. A row is kept for its entry across
// publications and only redone when the entry itself changes.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "engine/records.h"
#include "ui/journal_columns.h"
#include "ui/journal_look.h"
#include "ui/journal_status.h"
#include "ui/text_block.h"

class QBoxLayout;
class QPushButton;

namespace kamuro {
class Engine;
}

namespace kamuro::ui {

class JournalRow : public QWidget {
    Q_OBJECT
public:
    // Called with the action and the entry's id when one of its buttons is used.
    using Choose = std::function<void(JobAction, const std::string&)>;

    // `look` belongs to the table and outlives the row.
    JournalRow(Engine& engine, Choose choose, const JournalLook& look, QWidget* parent = nullptr);

    // Shows `entry`; `printable`: a printer file is kept for it. False when
    // the row showed exactly this already (nothing was redone).
    bool show(const JournalEntry& entry, bool printable);
    const JournalEntry& entry() const { return m_entry; }
    bool failed() const { return m_entry.status == "failed"; }
    QString statusText() const { return m_status.text(); }

    // The table's widths, button place or look changed.
    void setColumns(const ColumnWidths& widths, ActionsPlace place);
    void lookChanged();
    // The width the buttons need in `place`.
    int actionsWidth(ActionsPlace place) const;
    std::vector<QPushButton*> buttons() const;

    // The height the row takes at `width` (kept until something changes).
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildActions();
    void applyFonts();
    // The texts' size changed: the row's height and its buttons' place may.
    void contentChanged();
    void placeActions();
    int textsHeight(const Columns& columns) const;
    QRect actionsArea(const Columns& columns, int textsHeight) const;

    Engine& m_engine;
    Choose m_choose;
    const JournalLook& m_look;
    JournalEntry m_entry;
    bool m_printable = false;
    bool m_shownOnce = false;
    ColumnWidths m_widths;
    ActionsPlace m_place = ActionsPlace::Row;
    TextBlock m_when{TextBlock::Wrap::None};
    TextBlock m_what;
    TextBlock m_where;
    TextBlock m_by;
    TextBlock m_status{TextBlock::Wrap::Words};
    TextBlock m_detail;
    QWidget* m_actions;  // the buttons' box
    QBoxLayout* m_actionsLayout;
    QWidget* m_retired = nullptr;  // buttons taken out, until they are deleted
    // Heights found for the last few widths: a scroll area asks for the
    // height at its width with and without a scroll bar, again and again.
    struct KnownHeight {
        int width = -1;  // -1: none
        int height = 0;
    };
    mutable std::array<KnownHeight, 4> m_heights{};
    mutable std::size_t m_nextHeight = 0;  // the one replaced next
};

} // namespace kamuro::ui
