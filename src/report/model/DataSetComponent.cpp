// Query parameters in the component's PropData.
#include "report/model/DataSetComponent.h"

#include "report/model/PropData.h"

namespace vgn::report {

// Reads and writes a dataset's query parameters, which sit in the PropData property as hex text of
// named binary entries. parameters() unpacks the hex, the entries and then the attribute list;
// setParameters() packs a new list and puts it among the entries already there. Nothing is cached,
// so each call works from the stored property.
DataSetComponent::DataSetComponent(const QString& className) : ReportComponent(className) {}

std::vector<QueryParameter> DataSetComponent::parameters() const
{
    std::vector<QueryParameter> out;
    const QString* hex = properties_.find(u"PropData");
    if (!hex)
        return out;
    for (const PropDataEntry& e : PropData::entries(PropData::fromHex(*hex))) {
        if (e.name != "Parameters")
            continue;
        for (const PropertyList& item : PropData::attributeItems(PropData::decode(e.raw)))
            out.push_back({item.value(u"Name"), item.value(u"DataType"), item.value(u"Expression")});
    }
    return out;
}

void DataSetComponent::setParameters(const std::vector<QueryParameter>& params)
{
    // Existing entries are loaded first because the whole blob is written back at the end;
    // starting empty would drop the others.
    std::vector<PropDataEntry> entries;
    if (const QString* hex = properties_.find(u"PropData"))
        entries = PropData::entries(PropData::fromHex(*hex));
    std::vector<PropertyList> items;
    for (const QueryParameter& p : params) {
        PropertyList a;
        a.set(QStringLiteral("Name"), p.name);
        a.set(QStringLiteral("DataType"), p.dataType);
        a.set(QStringLiteral("Expression"), p.expression);
        items.push_back(std::move(a));
    }
    const QByteArray raw = PropData::encodeAttributeList(items);
    bool replaced = false;
    for (PropDataEntry& e : entries)
        if (e.name == "Parameters") {
            e.raw = raw;
            replaced = true;
        }
    // Covers both a blob without this entry and a component that had no PropData.
    if (!replaced)
        entries.push_back({"Parameters", raw});
    properties_.set(QStringLiteral("PropData"), PropData::toHex(PropData::encode(entries)));
}

} // namespace vgn::report
