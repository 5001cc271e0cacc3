// The memo (TfrxMemoView) and the system memo (TfrxSysMemoView): text with [expressions], its
// alignment, wrapping and how it stretches and shifts. The text is in Text, or in Memo.Text in
// the oldest files; both are read and the one present is written back.
#pragma once

#include "report/model/View.h"

namespace vgn::report {

enum class HAlign { Left, Right, Center, Block };
enum class VAlign { Top, Bottom, Center };
// StretchMode: DontStretch, ActualHeight ("height to its text"), MaxHeight ("grow to the tallest").
enum class StretchMode { DontStretch, ActualHeight, MaxHeight };
// ShiftMode: Always is the engine's default; WhenOverlapped shifts only below a stretched object.
enum class ShiftMode { Always, DontShift, WhenOverlapped };

class MemoView : public View
{
public:
    explicit MemoView(const QString& className = QStringLiteral("TfrxMemoView"));

    QString text() const;
    void setText(const QString& text);
    HAlign hAlign() const;
    void setHAlign(HAlign a);
    VAlign vAlign() const;
    void setVAlign(VAlign a);
    bool wordWrap() const { return properties_.boolean(u"WordWrap", true); }
    void setWordWrap(bool on) { properties_.setBoolean(QStringLiteral("WordWrap"), on, true); }
    StretchMode stretchMode() const;
    void setStretchMode(StretchMode m);
    ShiftMode shiftMode() const;
    void setShiftMode(ShiftMode m);
    bool allowExpressions() const { return properties_.boolean(u"AllowExpressions", true); }
    // Display format of the expression results: Kind fkText/fkNumeric/fkDateTime, FormatStr.
    QString displayFormatKind() const { return properties_.value(u"DisplayFormat.Kind", QStringLiteral("fkText")); }
    QString displayFormat() const { return properties_.value(u"DisplayFormat.FormatStr"); }
    // Separators the format names for itself; empty: the run's.
    QString displayDecimalSeparator() const { return properties_.value(u"DisplayFormat.DecimalSeparator"); }
    QString displayThousandSeparator() const { return properties_.value(u"DisplayFormat.ThousandSeparator"); }
    bool hideZeros() const { return properties_.boolean(u"HideZeros", false); }
};

class SysMemoView : public MemoView
{
public:
    explicit SysMemoView(const QString& className = QStringLiteral("TfrxSysMemoView")) : MemoView(className) {}
};

} // namespace vgn::report
