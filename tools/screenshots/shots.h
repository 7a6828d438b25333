#pragma once
// The pictures of kamuro-screenshots, one function per set, and the helpers
// they share (main.cpp).

#include <functional>

#include <QString>

#include <nlohmann/json.hpp>

#include "engine/fetch.h"
#include "ui/theme.h"

class QTemporaryDir;
class QWidget;

namespace shots {

struct Picture {
    const char* name;
    int width, height;
};

bool waitUntil(const std::function<bool()>& done, int limitMs = 5000);
void writeStorage(const QString& path, const nlohmann::ordered_json& extra);
void save(QWidget& window, const QString& folder, const Picture& picture, kamuro::ui::Scheme scheme);

} // namespace shots

void viewsBPictures(const QString& folder, kamuro::ui::Scheme scheme, const QTemporaryDir& work);
