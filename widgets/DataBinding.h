// What the data-aware controls share: reading a field for display and writing typed text.
#pragma once

#include <QString>
#include <functional>

class DataSource;
class QObject;

namespace Binding {
// The field of the current row as text; empty when closed, without rows or unknown.
QString fieldText(DataSource* src, const QString& field);
// Puts the row into edit mode (or starts one) and sets the field. A refusal is shown in
// the error box and false returned.
bool writeField(DataSource* src, const QString& field, const QString& text);
// Calls refresh on every change the source relays.
void follow(DataSource* src, QObject* control, const std::function<void()>& refresh);
}  // namespace Binding
