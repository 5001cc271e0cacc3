// What a spreadsheet cell holds for a memo: a number or a date when the memo shows one alone
// (so the sheet can sum and sort it), text otherwise, with the spreadsheet number format that
// shows it as the report did.
#pragma once

#include <QDateTime>
#include <QString>

namespace vgn::report {

struct PreparedObject;

struct CellValue
{
    enum class Kind { Text, Number, Date };
    Kind kind = Kind::Text;
    QString text;
    double number = 0;
    QDateTime date;
    QString numberFormat; // spreadsheet format code ("#,##0.00", "dd/mm/yyyy"); empty: General

    // Reads the memo's text: plain and grouped numbers ("1234", "-1,234.50", "1.234,50" with
    // the grouping shown) and dates "dd/mm/yyyy", "yyyy-mm-dd" with an optional "hh:mm[:ss]".
    // Codes with leading zeros stay text, so "007" keeps its zeros.
    static CellValue of(const QString& text);
    // A memo's cell: its value when the memo showed one expression alone (a number or a date),
    // with the memo's display format as the number format; otherwise as read from the text.
    static CellValue of(const PreparedObject& object, const QString& text);
    // The spreadsheet number format for a layout display format ("%2.2n" gives "#,##0.00",
    // "hh:nn" gives "hh:mm"); `shown` lends a currency sign. Empty: General.
    static QString numberFormatOf(const QString& kind, const QString& format, const QString& shown);
};

} // namespace vgn::report
