#pragma once
// Helpers of the window's tests: reading what a label shows, waiting for
// the real network, and finding the widgets a person would use.

#include <functional>
#include <utility>

#include <QLabel>
#include <QString>

#include <QCoro/QCoroTask>

#include "engine/engine_link.h"

namespace kamuro::test {

// What a label shows, as plain text (rich text read as a person sees it;
// no-break spaces as spaces).
QString shownText(const QLabel* label);

// Types `text` into `widget` key by key, as a keyboard would, whatever the
// script (QTest::keyClicks knows Latin letters only).
void typeText(QWidget* widget, const QString& text);

// Turns the event loop until `condition` holds; false after a generous
// safety limit (no expectation depends on how long anything takes).
bool eventually(const std::function<bool()>& condition);

// Runs `task` to its end on the event loop; a failure is swallowed (the
// test looks at the state it left). False when it never ended.
bool finish(QCoro::Task<> task);

// Local times from here on are those of a zone without daylight saving,
// five hours ahead of UTC.
void useZoneUtcPlus5();

// A `View` (made from an EngineLink and `args`) over a link of its own to
// `engine`, for a view tested without the window. The view owns the link,
// which goes after the view's own children; `engine` must outlive the view.
template <typename View, typename... Args>
View* linkedView(Engine& engine, Args&&... args)
{
    auto* link = new EngineLink(engine);
    auto* view = new View(*link, std::forward<Args>(args)...);
    link->setParent(view);
    return view;
}

// The named child of `root`, of type T; fails the test when missing.
template <typename T>
T* child(const QObject* root, const char* name)
{
    T* found = root->findChild<T*>(QString::fromLatin1(name));
    if (!found) throw std::runtime_error(std::string("no widget named ") + name);
    return found;
}

} // namespace kamuro::test
