#include "support/accessibility.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

namespace korvel::test {

QStringList HeardAs(QWidget& AWidget) {
  QAccessibleInterface* Access = QAccessible::queryAccessibleInterface(&AWidget);
  QStringList Said{Access->text(QAccessible::Name)};
  for (const auto& [Other, Relation] : Access->relations(QAccessible::Label)) Said << Other->text(QAccessible::Name);
  Said.removeAll(QString());
  return Said;
}

QStringList UnreachableOrUnnamed(QWidget& AWindow, int& ACount) {
  QStringList Faults;
  ACount = 0;
  for (QWidget* Widget : AWindow.findChildren<QWidget*>()) {
    if (!qobject_cast<QAbstractButton*>(Widget) && !qobject_cast<QLineEdit*>(Widget) &&
        !qobject_cast<QComboBox*>(Widget) && !qobject_cast<QAbstractScrollArea*>(Widget))
      continue;
    if (Widget->objectName().isEmpty() || Widget->objectName().startsWith("qt_")) continue;  // Qt's own parts
    ++ACount;
    if (!(Widget->focusPolicy() & Qt::TabFocus)) Faults << Widget->objectName() + ": no Tab";
    QAccessibleInterface* Accessible = QAccessible::queryAccessibleInterface(Widget);
    if (!Accessible || Accessible->text(QAccessible::Name).trimmed().isEmpty())
      Faults << Widget->objectName() + ": no name";
  }
  return Faults;
}

}  // namespace korvel::test
