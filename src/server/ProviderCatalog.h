// Every provider the module names, by name, with its statement, table and keys.
#pragma once

#include "server/Provider.h"

#include <QHash>
#include <memory>

namespace vgn::server {

class ProviderCatalog
{
public:
    ProviderCatalog();
    // Throws ServerError for a name that no provider has.
    const Provider& provider(const QString& name) const;
    QStringList names() const;

private:
    void add(ProviderDef def);
    QHash<QString, std::shared_ptr<Provider>> providers_;
    mutable QHash<QString, std::shared_ptr<Provider>> byGivenName_;
};

} // namespace vgn::server
