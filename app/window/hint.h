#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

namespace tesmora {

// The hint a control carries, whether or not its tooltip shows it: screen
// readers hear it either way.
inline constexpr char kHintProperty[] = "hint";

inline void setHint(QWidget* w, const QString& hint, bool shown)
{
    w->setProperty(kHintProperty, hint);
    w->setToolTip(shown ? hint : QString());
}

inline QString hintOf(const QWidget* w) { return w->property(kHintProperty).toString(); }

} // namespace tesmora
