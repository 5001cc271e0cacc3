// Where preparation hands its pages when they are not all to be held: each page once, in order,
// as soon as nothing can change it any more. The page is the sink's to read during the call only.
#pragma once

#include "report/layout/PreparedReport.h"

namespace vgn::report {

class PageSink
{
public:
    virtual ~PageSink() = default;
    virtual void addPage(const PreparedPage& page) = 0;
};

} // namespace vgn::report
