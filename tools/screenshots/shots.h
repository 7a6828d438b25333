#pragma once
// Pictures of the window's views, one function per group; each writes its
// PNG files into `folder` in `scheme`, using `work` for scratch files.

#include <QString>
#include <QTemporaryDir>

#include "ui/theme.h"

void viewsAPictures(const QString& folder, kamuro::ui::Scheme scheme, const QTemporaryDir& work);
