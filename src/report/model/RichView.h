// The rich text object (TfrxRichView): an RTF document kept in a binary property (RichEdit
// stream in PropData), with [expressions] inside its text like a memo.
#pragma once

#include "report/model/View.h"

#include <QByteArray>

namespace vgn::report {

class RichView : public View
{
public:
    explicit RichView(const QString& className = QStringLiteral("TfrxRichView"));

    // The RTF bytes ("{\rtf1 ..."), found in whichever stored property holds them; empty when the
    // object has no document.
    QByteArray rtf() const;
    // Stores the RTF document in the object's PropData.
    void setRtf(const QByteArray& rtf);
    bool allowExpressions() const { return properties_.boolean(u"AllowExpressions", true); }
};

} // namespace vgn::report
