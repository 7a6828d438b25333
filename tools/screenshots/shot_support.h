#pragma once
// What every picture of kamuro-screenshots needs: turning the event loop,
// a paired PC's storage for the simulated host, and saving a grab.

#include <functional>

#include <QString>

#include <nlohmann/json.hpp>

#include "ui/theme.h"

class QWidget;

namespace shots {

using Json = nlohmann::ordered_json;

struct Picture {
    const char* name;
    int width, height;
};

// Keeps the event loop turning until `done` holds (at most a few seconds:
// everything here answers from memory).
bool waitUntil(const std::function<bool()>& done, int limitMs = 5000);

// A paired PC as a previous run left it in the simulated host's storage,
// plus `extra` state keys.
void writeStorage(const QString& path, const Json& extra);

// The paired PC's link record.
Json sampleLink();

// Shows `window` at the picture's size and saves NAME-light.png or
// NAME-dark.png into `folder`.
void save(QWidget& window, const QString& folder, const Picture& picture, kamuro::ui::Scheme scheme);

} // namespace shots
