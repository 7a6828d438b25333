#pragma once
// What the program's window shows: the pairing screen while the PC is not
// paired, the main screen while it is, switching at the engine's
// publication that changes the link. Everything shown comes from the
// engine's publications (through one EngineLink, which every view follows)
// and the update status the program hands in.
// Enter presses the focused button anywhere in the window.

#include <QWidget>

#include "ui/about_actions.h"
#include "ui/theme.h"
#include "ui/update_status.h"

class QScrollArea;
class QStackedLayout;

namespace kamuro {
class Engine;
class EngineLink;
struct EngineState;
} // namespace kamuro

namespace kamuro::ui {

class AboutView;
class FileViewerView;
class MainScreen;
class PairingScreen;

class WindowContent : public QWidget {
    Q_OBJECT
public:
    // Follows `link` (which must outlive this widget) at once and puts the
    // six views into the main screen's tabs; `actions` are what the about
    // view asks of the window shell.
    WindowContent(EngineLink& link, Scheme scheme, AboutActions actions = {}, QWidget* parent = nullptr);
    // The same over a link of its own to `engine`, which must outlive this
    // widget: for a window that is the engine's only follower.
    WindowContent(Engine& engine, Scheme scheme, AboutActions actions = {}, QWidget* parent = nullptr);

    // The link the views follow, for a view put in later.
    EngineLink& link() const { return m_link; }

    void setUpdateStatus(const UpdateStatus& status);
    // Merges a partial report of the update flow into the status.
    void report(const UpdateReport& report);
    const UpdateStatus& updateStatus() const { return m_update; }

    PairingScreen* pairingScreen() const { return m_pairing; }
    MainScreen* mainScreen() const { return m_main; }
    bool showsMainScreen() const;

protected:
    // A printer file dropped anywhere on the paired window opens in the
    // file viewer's tab.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void showScreenFor(const EngineState& state);
    void installViews(AboutActions actions);

    EngineLink& m_link;
    QStackedLayout* m_stack;
    QScrollArea* m_pairingPage;
    PairingScreen* m_pairing;
    MainScreen* m_main;
    AboutView* m_about = nullptr;
    FileViewerView* m_fileViewer = nullptr;
    UpdateStatus m_update;
    bool m_shownOnce = false;
};

} // namespace kamuro::ui
