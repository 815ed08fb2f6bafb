#pragma once
// The Tab order of controls that a window does not lay out itself.

#include <QList>

class QWidget;

namespace korvel {

// Puts the widgets of AChain one after another in the Tab order, after AChain's first, which
// stays where it is.
void ChainTabOrder(const QList<QWidget*>& AChain);

}  // namespace korvel
