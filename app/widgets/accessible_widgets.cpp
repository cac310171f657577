#include "app/widgets/accessible_widgets.h"

#include "app/widgets/accessible_check_items.h"
#include "app/widgets/coordinate_label.h"
#include "app/widgets/image_view.h"
#include "app/widgets/panel.h"

#include <QAccessibleWidget>

namespace tesmora {

namespace {

// A coordinate label reads as its text. The text is asked for when a reader
// wants it, so the label does no work for readers on every pointer move.
class AccessibleCoordinateLabel final : public QAccessibleWidget {
public:
    explicit AccessibleCoordinateLabel(CoordinateLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) { }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const CoordinateLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// A swatch is a button that says its colour after its description and as
// its value; any other panel is only a frame.
class AccessiblePanel final : public QAccessibleWidget {
public:
    explicit AccessiblePanel(Panel* panel) : QAccessibleWidget(panel) { }

    QAccessible::Role role() const override { return swatch() ? QAccessible::Button : QAccessible::Border; }

    QString text(QAccessible::Text t) const override
    {
        const QString text = QAccessibleWidget::text(t);
        if (!swatch())
            return text;
        const QString colour = panel()->spokenColor();
        switch (t) {
        case QAccessible::Value: return colour;
        case QAccessible::Description: return text.isEmpty() ? colour : text + QLatin1Char(' ') + colour;
        default: return text;
        }
    }

private:
    const Panel* panel() const { return static_cast<const Panel*>(widget()); }
    bool swatch() const { return panel()->colorSpoken() == Panel::ColorSpoken::Yes; }
};

QAccessibleInterface* accessibleWidget(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String(ImageView::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<ImageView*>(object), QAccessible::Graphic);
    if (className == QLatin1String(CoordinateLabel::staticMetaObject.className()))
        return new AccessibleCoordinateLabel(static_cast<CoordinateLabel*>(object));
    if (className == QLatin1String(Panel::staticMetaObject.className()))
        return new AccessiblePanel(static_cast<Panel*>(object));
    return nullptr;
}

} // namespace

void installAccessibleWidgets()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleWidget);
        QAccessible::installFactory(accessibleCheckItems);
        return true;
    }();
    (void)installed;
}

} // namespace tesmora
