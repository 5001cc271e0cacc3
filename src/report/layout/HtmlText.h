// The tag set of memos with AllowHTMLTags: <b>, <i>, <u>, <s>, <sub>, <sup>, <font color=...>
// and the entities &lt; &gt; &amp; &quot; &nbsp;. Anything else that looks like a tag prints as
// written, as the engine prints text it does not understand rather than dropping it.
#pragma once

#include <QString>

namespace vgn::report {

struct HtmlText
{
    QString html;  // Qt rich text of the same content, line breaks kept
    QString plain; // the text without tags, entities decoded

    // Converts a memo's expanded text.
    static HtmlText fromTagged(const QString& tagged);
    // Escapes plain text for Qt rich text, keeping spaces and line breaks.
    static QString escape(const QString& plain);
};

} // namespace vgn::report
