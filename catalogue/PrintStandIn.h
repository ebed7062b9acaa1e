#pragma once

#include <QtGlobal>

class QWidget;

/// Stands in for the price-list print dialog until it lands: records the call only.
namespace PrintStandIn {

/// Shows the price-list print dialog over owner for the selected group and
/// manufacturer (-1 when none is selected).
void ShowPriceListPrint(QWidget* owner, qint64 IDGrupe, qint64 IDProizvodjaca);
int calls();

} // namespace PrintStandIn
