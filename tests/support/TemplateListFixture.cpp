/*
 * Seeds the database before the connection is attached and the dataset is set up, since opening it
 * reads those rows.
 */
#include "TemplateListFixture.h"

namespace vgn::testing {

TemplateListFixture::TemplateListFixture(const QString& backend, Open open) : db(backend)
{
    db.seedDemo();
    cnx.attach(db.server());
    cnx.currentCompany = [] { return 1; };
    ds.setProviderName(QStringLiteral("DtsPGnPplad"));
    ds.setRemoteServer(&cnx);
    if (open == Open::Now)
        ds.open();
}

} // namespace vgn::testing
