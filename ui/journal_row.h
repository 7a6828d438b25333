#pragma once
// One row of the jobs table: when, what, where to, who sent it, the outcome
// (status and detail) and the entry's buttons. The row paints its texts
// itself; only the buttons (and the box that holds them) are widgets. Names
// too long for their cell are cut with "…" and shown whole in a tooltip and
// to a screen reader. A row is kept for its entry across publications and
// only redone when the entry itself changes.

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

class QPushButton;

namespace kamuro {
class EngineLink;
}

namespace kamuro::ui {

class JournalRow : public QWidget {
    Q_OBJECT
public:
    // Called with the action and the entry's id when one of its buttons is used.
    using Choose = std::function<void(JobAction, const std::string&)>;

    // `look` belongs to the table and outlives the row.
    JournalRow(EngineLink& link, Choose choose, const JournalLook& look, QWidget* parent = nullptr);

    // Shows `entry`; `printable`: a printer file is kept for it. False when
    // the row showed exactly this already (nothing was redone).
    bool show(const JournalEntry& entry, bool printable);
    const JournalEntry& entry() const { return m_entry; }
    bool failed() const { return m_entry.status == JobStatus::Failed; }
    QString statusText() const { return m_status.text(); }

    // The table's widths, button place or look changed.
    void setColumns(const ColumnWidths& widths, ActionsPlace place);
    void lookChanged();
    // The widths this row's shown buttons ask for, by slot.
    SlotWidths slotWidths() const;
    const std::vector<QPushButton*>& buttons() const { return m_buttons; }

    // The cells as a screen reader reads them: 0 "Когда" to 4 "Итог" (the
    // status, then the detail), whole; kActionsCell is the buttons' box.
    static constexpr int kCells = 6;
    static constexpr int kActionsCell = 5;
    QString cellText(int cell) const;
    // Where a cell is, in the row's coordinates.
    QRect cellRect(int cell) const;
    QWidget* actionsBox() const { return m_actions; }

    // The height the row takes at `width` (kept until something changes).
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildActions();
    void applyFonts();
    // The texts' size changed: the row's height and its buttons' place may.
    void contentChanged();
    void placeActions();
    // Puts the shown buttons into the box of `area`'s size.
    void placeButtons(const QRect& area);
    std::vector<QPushButton*> shownButtons() const;
    // The name cut short under `point`, if there is one there.
    const TextBlock* elidedAt(QPoint point) const;
    int textsHeight(const Columns& columns) const;
    QRect actionsArea(const Columns& columns, int textsHeight) const;

    EngineLink& m_link;
    Choose m_choose;
    const JournalLook& m_look;
    JournalEntry m_entry;
    bool m_printable = false;
    bool m_shownOnce = false;
    ColumnWidths m_widths;
    ActionsPlace m_place = ActionsPlace::Row;
    TextBlock m_when{TextBlock::Wrap::None};
    TextBlock m_what{TextBlock::Wrap::Elided};
    TextBlock m_where{TextBlock::Wrap::Elided};
    TextBlock m_by{TextBlock::Wrap::Elided};
    TextBlock m_status{TextBlock::Wrap::Words};
    TextBlock m_detail;
    QWidget* m_actions;                     // the buttons' box
    std::vector<QPushButton*> m_buttons;    // in the order they are shown
    std::vector<JobAction> m_buttonActions; // what each of them does
    QWidget* m_retired = nullptr;           // buttons taken out, until they are deleted
    // Heights found for the last few widths: a scroll area asks for the
    // height at its width with and without a scroll bar, again and again.
    struct KnownHeight {
        int width = -1; // -1: none
        int height = 0;
    };
    mutable std::array<KnownHeight, 4> m_heights{};
    mutable std::size_t m_nextHeight = 0; // the one replaced next
};

} // namespace kamuro::ui
