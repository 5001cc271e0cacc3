// Memo properties and their enumeration names in the format.
#include "report/model/MemoView.h"

#include <array>

namespace vgn::report {

namespace {
// Each table must follow the declaration order of its enum, because the index of the matching name
// is cast straight to the enumerator: "haCenter" is found at index 2 and gives HAlign::Center. The
// comparison is case-sensitive, and an unknown or empty name gives the fallback.
template <class E, size_t N>
E fromName(const QString& v, const std::array<const char*, N>& names, E fallback)
{
    for (size_t i = 0; i < N; ++i)
        if (v == QLatin1String(names[i]))
            return E(i);
    return fallback;
}
constexpr std::array<const char*, 4> hNames{"haLeft", "haRight", "haCenter", "haBlock"};
constexpr std::array<const char*, 3> vNames{"vaTop", "vaBottom", "vaCenter"};
constexpr std::array<const char*, 3> stretchNames{"smDontStretch", "smActualHeight", "smMaxHeight"};
constexpr std::array<const char*, 3> shiftNames{"smAlways", "smDontShift", "smWhenOverlapped"};
} // namespace

MemoView::MemoView(const QString& className) : View(className) {}

QString MemoView::text() const
{
    // A Text property that is present but empty still wins over Memo.Text, since find() tells an
    // absent property from an empty one.
    if (const QString* t = properties_.find(u"Text"))
        return *t;
    return properties_.value(u"Memo.Text");
}

void MemoView::setText(const QString& text)
{
    // Memo.Text is rewritten only when Text is absent, because text() looks at Text first. With
    // neither present, a new Text is created.
    if (!properties_.contains(u"Text") && properties_.contains(u"Memo.Text"))
        properties_.set(QStringLiteral("Memo.Text"), text);
    else
        properties_.set(QStringLiteral("Text"), text);
}

HAlign MemoView::hAlign() const
{
    return fromName(properties_.value(u"HAlign"), hNames, HAlign::Left);
}

void MemoView::setHAlign(HAlign a)
{
    // Passing the default makes setString() remove the property when it is "haLeft", and hAlign()
    // then reports Left through its fallback. The two defaults must stay equal, here and in the
    // setters below.
    properties_.setString(QStringLiteral("HAlign"), QString::fromLatin1(hNames[size_t(a)]),
                          QStringLiteral("haLeft"));
}

VAlign MemoView::vAlign() const
{
    return fromName(properties_.value(u"VAlign"), vNames, VAlign::Top);
}

void MemoView::setVAlign(VAlign a)
{
    properties_.setString(QStringLiteral("VAlign"), QString::fromLatin1(vNames[size_t(a)]),
                          QStringLiteral("vaTop"));
}

StretchMode MemoView::stretchMode() const
{
    return fromName(properties_.value(u"StretchMode"), stretchNames, StretchMode::DontStretch);
}

void MemoView::setStretchMode(StretchMode m)
{
    properties_.setString(QStringLiteral("StretchMode"), QString::fromLatin1(stretchNames[size_t(m)]),
                          QStringLiteral("smDontStretch"));
}

ShiftMode MemoView::shiftMode() const
{
    return fromName(properties_.value(u"ShiftMode"), shiftNames, ShiftMode::Always);
}

void MemoView::setShiftMode(ShiftMode m)
{
    properties_.setString(QStringLiteral("ShiftMode"), QString::fromLatin1(shiftNames[size_t(m)]),
                          QStringLiteral("smAlways"));
}

} // namespace vgn::report
