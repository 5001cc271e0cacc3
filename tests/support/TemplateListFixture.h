// The template list as the widget tests start from it: a demo database, a connection that
// answers company 1, and a dataset on DtsPGnPplad (open unless asked otherwise).
#pragma once

#include "TestDatabase.h"

#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"

namespace vgn::testing {

struct TemplateListFixture
{
    enum class Open { Now, Later };
    explicit TemplateListFixture(const QString& backend, Open open = Open::Now);

    TestDatabase db;
    data::SDCOMConnection cnx;
    data::SClientDataSet ds;
};

} // namespace vgn::testing
