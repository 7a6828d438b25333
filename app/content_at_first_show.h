#pragma once
// The window's content made the first time the window shows. A program
// started hidden (at every login) may stay hidden for days: the six views,
// their style-sheet polish and their fonts are a sixth of its resident size
// (about 6 MiB of 45). Made later, the content is built from the engine's
// state of that moment, as at any publication; the update status reported
// before then is kept here and handed in.

#include <functional>

#include "ui/update_status.h"

namespace kamuro::ui {
class WindowContent;
}

namespace kamuro::shell {

class MainWindow;

class ContentAtFirstShow {
public:
    // `make` builds the content (the window takes ownership); `window` must
    // outlive this object's use.
    ContentAtFirstShow(MainWindow& window, std::function<ui::WindowContent*()> make);

    // Merges a partial report of the update flow into the status, shown at
    // once when the content exists and at its making otherwise.
    void report(const ui::UpdateReport& report);

    // Null until the window first showed.
    ui::WindowContent* content() const { return m_content; }

private:
    ui::WindowContent* m_content = nullptr;
    ui::UpdateStatus m_update; // reported before the content was made
};

} // namespace kamuro::shell
