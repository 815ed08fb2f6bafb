#pragma once
// How a window's controls reach a person without a mouse: by the Tab key, and named for a screen
// reader. Window tests ask these instead of each spelling it out.

#include <QStringList>

class QWidget;

namespace korvel::test {

// What a screen reader says for AWidget: its own name, then the names of the labels that label
// it (a label whose buddy it is); empty texts left out.
QStringList HeardAs(QWidget& AWidget);

// The controls of AWindow a user works with (buttons, edits, lists, scroll areas) that cannot be
// reached by Tab or have no name of their own for a screen reader, each as "<object name>: <why>";
// ACount receives how many were looked at.
QStringList UnreachableOrUnnamed(QWidget& AWindow, int& ACount);

}  // namespace korvel::test
