// Ordered attribute store: lookups are linear, as a component holds a few dozen attributes at most.
#include "report/model/PropertyList.h"

#include <QLocale>
#include <atomic>
#include <charconv>
#include <cmath>

namespace vgn::report {

// Returns a pointer into the list itself, or null when the name is absent. It stays valid only
// until the list is next changed, so copy the value before calling set() or remove(). Case matters
// here, unlike in spelling().
const QString* PropertyList::find(QStringView name) const
{
    // The length test first: most names differ in length, and it saves the call to compare.
    for (const Property& p : items_)
        if (p.name.size() == name.size() && p.name == name)
            return &p.value;
    return nullptr;
}

QString PropertyList::spelling(QStringView name) const
{
    // An exact match anywhere in the list must win over one that differs in case, hence two
    // passes: with "width" before "Width", asking for "Width" gives "Width".
    for (const Property& p : items_)
        if (p.name == name)
            return p.name;
    for (const Property& p : items_)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return p.name;
    return QString();
}

// The fallback stands in only for an absent property; one stored as an empty string is returned
// empty.
QString PropertyList::value(QStringView name, const QString& fallback) const
{
    const QString* v = find(name);
    return v ? *v : fallback;
}

// One counter serves all lists in the process, so two calls do not get the same number even from
// different threads. Relaxed order is enough because only the number itself matters. The first one
// is 1.
quint64 PropertyList::nextRevision()
{
    static std::atomic<quint64> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void PropertyList::set(const QString& name, const QString& value, bool numeric)
{
    for (Property& p : items_)
        if (p.name == name) {
            // Scripts set the same value row after row: that is no change.
            if (p.value == value && p.numeric == numeric)
                return;
            // An existing property is changed in place and keeps its position. A new numeric flag
            // counts as a change even when the text is the same.
            p.value = value;
            p.numeric = numeric;
            touch();
            return;
        }
    items_.push_back(Property{name, value, numeric});
    touch();
}

bool PropertyList::remove(QStringView name)
{
    for (auto it = items_.begin(); it != items_.end(); ++it)
        if (it->name == name) {
            items_.erase(it);
            touch();
            return true;
        }
    return false;
}

namespace {

// Plain ASCII numbers ("-12,5", "3.75E-2"), which is what layouts hold, read without building a
// string; false for any other shape, which then takes the locale's full parser.
bool parsePlainNumber(QStringView t, double* out)
{
    // The caller passes 1 to 64 characters. Each adds at most one to the buffer, so it cannot
    // overflow, and t[0] exists.
    char buffer[64];
    qsizetype n = 0, i = 0;
    // A leading plus is dropped because std::from_chars does not accept one.
    if (t[0] == u'+' || t[0] == u'-') {
        if (t[0] == u'-')
            buffer[n++] = '-';
        ++i;
    }
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9')
            buffer[n++] = char(t[i++].unicode());
        return i - from;
    };
    qsizetype mantissa = digits();
    if (i < t.size() && (t[i] == u'.' || t[i] == u',')) {
        buffer[n++] = '.';
        ++i;
        // Digits on both sides of the separator are counted together, so "5." and ".5" pass while
        // a lone "." does not.
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        buffer[n++] = 'e';
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            buffer[n++] = char(t[i++].unicode());
        if (digits() == 0)
            return false;
    }
    if (i != t.size())
        return false;
    double v = 0;
    const auto [end, error] = std::from_chars(buffer, buffer + n, v);
    // The whole buffer must have been used, and a value out of range, such as 1E999, is refused.
    if (error != std::errc() || end != buffer + n || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

} // namespace

bool PropertyList::parseNumber(QStringView text, double* out)
{
    const QStringView t = text.trimmed();
    // The limit matches the buffer in parsePlainNumber() and must not exceed it.
    if (t.isEmpty() || t.size() > 64)
        return false;
    if (parsePlainNumber(t, out))
        return true;
    QString s = t.toString();
    // Each comma becomes a point, so commas never group thousands: "1,234.5" turns into "1.234.5"
    // and is refused. On failure *out is left untouched.
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(s, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

QString PropertyList::formatNumber(double v)
{
    if (v == 0 || !std::isfinite(v))
        return QStringLiteral("0");
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 is written as 0.3.
    QString s = QString::number(v, 'g', 15);
    const int e = s.indexOf(QLatin1Char('e'));
    if (e < 0)
        return s;
    // Qt writes "5e-08"; the format writes "5E-8".
    QString mantissa = s.left(e);
    QString exponent = s.mid(e + 1);
    QString sign;
    if (exponent.startsWith(QLatin1Char('-')) || exponent.startsWith(QLatin1Char('+'))) {
        if (exponent.startsWith(QLatin1Char('-')))
            sign = QStringLiteral("-");
        exponent.remove(0, 1);
    }
    // Keeps at least one digit. With the plus sign already dropped, "1e+20" comes out as 1E20.
    while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
        exponent.remove(0, 1);
    return mantissa + QLatin1Char('E') + sign + exponent;
}

double PropertyList::number(QStringView name, double fallback) const
{
    const QString* v = find(name);
    double d = 0;
    return v && parseNumber(*v, &d) ? d : fallback;
}

qint64 PropertyList::integer(QStringView name, qint64 fallback) const
{
    const QString* v = find(name);
    if (!v)
        return fallback;
    bool ok = false;
    // Whole numbers are parsed directly, because a double would round those above 2^53.
    const qint64 i = v->trimmed().toLongLong(&ok);
    if (ok)
        return i;
    double d = 0;
    // Takes forms such as "1E3", which gives 1000, and rounds halves away from zero, so "12.5"
    // gives 13. The bound keeps the result inside the 64-bit range, which ends near 9.22e18.
    if (parseNumber(*v, &d) && std::fabs(d) < 9.0e18)
        return qint64(std::llround(d));
    return fallback;
}

bool PropertyList::boolean(QStringView name, bool fallback) const
{
    const QString* v = find(name);
    if (!v)
        return fallback;
    if (v->compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (v->compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // Any other text, "1" and "0" included, counts as unreadable and gives the fallback.
    return fallback;
}

void PropertyList::setNumber(const QString& name, double v, std::optional<double> def)
{
    // A value equal to the default is stored by its absence, so the matching getter must use the
    // same number as its fallback. Without a default the value is always written.
    if (def && std::fabs(*def - v) < 1e-12)
        remove(name);
    else
        set(name, formatNumber(v), true);
}

void PropertyList::setInteger(const QString& name, qint64 v, std::optional<qint64> def)
{
    if (def && *def == v)
        remove(name);
    else
        set(name, QString::number(v));
}

void PropertyList::setBoolean(const QString& name, bool v, std::optional<bool> def)
{
    if (def && *def == v)
        remove(name);
    else
        set(name, v ? QStringLiteral("True") : QStringLiteral("False"));
}

void PropertyList::setString(const QString& name, const QString& v, std::optional<QString> def)
{
    if (def && *def == v)
        remove(name);
    else
        set(name, v);
}

// The order of the properties does not matter. Names are unique, as set() replaces an existing
// one, so with equal sizes checking one direction is enough.
bool PropertyList::sameAs(const PropertyList& other) const
{
    if (items_.size() != other.items_.size())
        return false;
    for (const Property& p : items_) {
        const QString* o = other.find(p.name);
        if (!o)
            return false;
        if (*o == p.value)
            continue;
        // Values whose text differs are still equal when both read as the same number: "1,50"
        // matches "1.5".
        double a = 0, b = 0;
        if (!(parseNumber(p.value, &a) && parseNumber(*o, &b) && a == b))
            return false;
    }
    return true;
}

} // namespace vgn::report
