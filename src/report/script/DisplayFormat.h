// Display formats of expression results: a memo's DisplayFormat (kind, format string, its own
// separators), HideZeros, and the inline "[expr #n...]" / "#d..." / "#b..." forms. Numbers take a
// Delphi Format string ("%2.2n", "%2.2m", "%g", "%d", text around allowed) or a FormatFloat
// pattern ("#,##0.00"); dates a FormatDateTime pattern with month and day names of the run's
// language; booleans "false text,true text".
#pragma once

#include "report/script/ScriptValue.h"

#include <QLocale>

namespace vgn::report {

enum class FormatKind { Text, Numeric, DateTime, Boolean };

struct DisplayFormat
{
    FormatKind kind = FormatKind::Text;
    QString format;           // FormatStr
    QChar decimalSeparator;   // null: the run's
    QChar thousandSeparator;  // null: the run's
    bool hideZeros = false;

    // fkText, fkNumeric, fkDateTime, fkBoolean as the layout spells them; others read as text.
    static FormatKind kindOf(const QString& layoutName);
    bool isPlain() const { return kind == FormatKind::Text && !hideZeros; }

    // The value as text. A value the kind does not fit (a name under a numeric format) prints
    // as it is; Null prints as nothing.
    QString apply(const QVariant& value, const FormatSettings& run) const;

    // "#n%2.2n", "#n#,##0.00", "#ddd/mm/yyyy", "#bNo,Yes" (the part after " #" in a memo).
    static DisplayFormat fromInline(const QString& spec);
};

// The separators, short date form, month and day names and currency of a language and country.
FormatSettings formatSettingsFor(const QLocale& locale);

// Delphi's Format with one argument: %[-][width][.precision](d|u|e|f|g|n|m|s|x) and %%.
QString delphiFormat(const QString& pattern, const QVariant& value, const FormatSettings& fs);

} // namespace vgn::report
