#pragma once
#include <QStringList>

class QWidget;

// The controls of `window` a screen reader would announce without a name,
// as "objectName (class)"; the parts Qt builds inside a list, a number box,
// a tab bar or a table are named by their owner and left out.
QStringList unnamedControls(QWidget* window);

// How many controls of `window` were looked at.
int controlCount(QWidget* window);
