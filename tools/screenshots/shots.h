#pragma once
// The picture sets of kamuro-screenshots, one function per set.

#include <QString>
#include <QTemporaryDir>

#include "tools/screenshots/shot_support.h"
#include "ui/theme.h"

void viewsBPictures(const QString& folder, kamuro::ui::Scheme scheme, const QTemporaryDir& work);
void viewsCPictures(const QString& folder, kamuro::ui::Scheme scheme, const QTemporaryDir& work);
void viewsAPictures(const QString& folder, kamuro::ui::Scheme scheme, const QTemporaryDir& work);
// The keyboard focus on each kind of control, and a dialog opened from the keyboard.
void focusPictures(const QString& folder, kamuro::ui::Scheme scheme, const QTemporaryDir& work);
