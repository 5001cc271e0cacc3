/*
 * Makes a second style object through the style factory, by the running style's name, and returns
 * it only if both have the same class.
 */
#include "report/designer/StyleCopy.h"

#include <QApplication>
#include <QStyleFactory>

namespace vgn::report {

std::unique_ptr<QStyle> copyOfApplicationStyle()
{
    const QStyle* app = QApplication::style();
    if (!app || !qApp->styleSheet().isEmpty())
        return nullptr;
    std::unique_ptr<QStyle> copy(QStyleFactory::create(app->name()));
    if (!copy || qstrcmp(copy->metaObject()->className(), app->metaObject()->className()) != 0)
        return nullptr;
    return copy;
}

} // namespace vgn::report
