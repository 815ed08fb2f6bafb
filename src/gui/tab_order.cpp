#include "gui/tab_order.h"

#include <QWidget>

namespace korvel {

void ChainTabOrder(const QList<QWidget*>& AChain) {
  for (qsizetype I = 1; I < AChain.size(); ++I) QWidget::setTabOrder(AChain[I - 1], AChain[I]);
}

}  // namespace korvel
