// The format's PropData blobs: upper-case hex of a Delphi DefineProperties stream (entries of a
// short-string name and a typed value). Used for the root collections of files up to 4.15, query
// parameters and picture data. Entries are kept as raw bytes, so re-encoding keeps the others.
#pragma once

#include "report/model/PropertyList.h"

#include <QByteArray>
#include <stdexcept>
#include <vector>

namespace vgn::report {

struct PropDataError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

struct PropValue
{
    enum class Type { Null, List, Integer, Float, String, Ident, Boolean, Binary, Collection, Set };
    Type type = Type::Null;
    qint64 integer = 0;
    double real = 0;
    QString text;       // String, Ident
    QByteArray binary;  // Binary
    std::vector<PropValue> items;      // List; Collection items (each a List of named values)
    std::vector<QString> names;        // names of the values of a collection item; Set members
};

struct PropDataEntry
{
    QByteArray name;
    QByteArray raw; // type byte and payload
};

class PropData
{
public:
    // Throws PropDataError on odd length, non-hex characters or a truncated stream.
    static QByteArray fromHex(QStringView hex);
    static QString toHex(const QByteArray& bytes);
    static std::vector<PropDataEntry> entries(const QByteArray& bytes);
    static QByteArray encode(const std::vector<PropDataEntry>& entries);
    static PropValue decode(const QByteArray& raw);

    // A list of attribute strings (' Name="x" Value="y"'), as collection items are written.
    static QByteArray encodeAttributeList(const std::vector<PropertyList>& items);
    // Collection items as attribute lists: attribute strings, or a Delphi collection's typed values.
    static std::vector<PropertyList> attributeItems(const PropValue& value);
    static PropertyList parseAttributeString(QStringView text);
    static QString attributeString(const PropertyList& attributes);
};

} // namespace vgn::report
