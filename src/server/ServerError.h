// The error of the application server: the text to show, and the driver's own text kept as
// detail when a database refused something.
#pragma once

#include "base/Error.h"

#include <QVariantMap>

namespace vgn::server {

class ServerError : public Error
{
public:
    using Error::Error;
};

// A row the database refused because another row already holds its key. Raised by the
// database with the driver's text; a provider names the table and the key values sent.
class KeyViolation : public ServerError
{
public:
    KeyViolation(const QString& text, const QString& detail, QString table = QString(), QVariantMap keyValues = {})
        : ServerError(text, detail), table_(std::move(table)), keyValues_(std::move(keyValues))
    {
    }

    const QString& table() const { return table_; }
    const QVariantMap& keyValues() const { return keyValues_; }

private:
    QString table_;
    QVariantMap keyValues_;
};

} // namespace vgn::server
