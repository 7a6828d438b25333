#pragma once
// The picture sets of kamuro-screenshots, one function per set.

#include <QString>
#include <QTemporaryDir>

#include "ui/theme.h"

void viewsCPictures(const QString& folder, kamuro::ui::Scheme scheme, const QTemporaryDir& work);
