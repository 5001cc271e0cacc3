/*
 * Joins text and detail for what(), omitting the colon when detail is empty; the public
 * constructor delegates so both parts stay separately readable.
 */
#include "base/Error.h"

namespace vgn {

QString composeErrorText(const QString& text, const QString& detail)
{
    return detail.isEmpty() ? text : text + QStringLiteral(": ") + detail;
}

Error::Error(const QString& text, const QString& detail)
    : Error(text, detail, composeErrorText(text, detail))
{
}

Error::Error(const QString& text, const QString& detail, const QString& whatText)
    : std::runtime_error(whatText.toStdString()), text_(text), detail_(detail)
{
}

} // namespace vgn
