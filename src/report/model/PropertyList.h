// The ordered attribute store of a layout component: every property as the layout file spells it
// (dotted paths such as "Font.Height"), in file order, so what the model does not interpret is
// written back unchanged. Typed accessors parse on demand and apply the format's defaults.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace vgn::report {

struct Property
{
    QString name;
    QString value;
    // Set by typed setters for floats written with '.', so the writer can put the layout's own
    // decimal separator in; values read from a file are kept as they were written.
    bool numeric = false;
};

class PropertyList
{
public:
    PropertyList() = default;
    // A copy is a list of its own: it takes a revision of its own.
    PropertyList(const PropertyList& other) : items_(other.items_) {}
    PropertyList(PropertyList&& other) noexcept : items_(std::move(other.items_)) { other.touch(); }
    PropertyList& operator=(const PropertyList& other)
    {
        items_ = other.items_;
        touch();
        return *this;
    }
    PropertyList& operator=(PropertyList&& other) noexcept
    {
        items_ = std::move(other.items_);
        touch();
        other.touch();
        return *this;
    }

    bool contains(QStringView name) const { return find(name) != nullptr; }
    const QString* find(QStringView name) const;
    // Exact name first, then a case-insensitive match; returns the stored spelling or an empty string.
    QString spelling(QStringView name) const;
    QString value(QStringView name, const QString& fallback = QString()) const;
    void set(const QString& name, const QString& value, bool numeric = false);
    void append(Property p)
    {
        items_.push_back(std::move(p));
        touch();
    }
    bool remove(QStringView name);
    void clear()
    {
        items_.clear();
        touch();
    }
    bool isEmpty() const { return items_.empty(); }
    int size() const { return int(items_.size()); }

    // Typed reads: the fallback stands for an absent or unreadable value.
    double number(QStringView name, double fallback = 0) const;
    qint64 integer(QStringView name, qint64 fallback = 0) const;
    bool boolean(QStringView name, bool fallback = false) const;

    // Typed writes. A value equal to the given default removes the attribute, as the format
    // writes no default values; without a default the value is always written.
    void setNumber(const QString& name, double v, std::optional<double> def = std::nullopt);
    void setInteger(const QString& name, qint64 v, std::optional<qint64> def = std::nullopt);
    void setBoolean(const QString& name, bool v, std::optional<bool> def = std::nullopt);
    void setString(const QString& name, const QString& v, std::optional<QString> def = std::nullopt);

    const std::vector<Property>& items() const { return items_; }
    // Direct access counts as a change.
    std::vector<Property>& items()
    {
        touch();
        return items_;
    }

    // Changes with every change of the list and is never shared by two lists or two states of
    // one list, so what was read from the list stays valid while its revision is the same.
    quint64 revision() const
    {
        // Numbered when first asked after a change: reading a layout changes lists many
        // thousand times and asks none of them.
        if (revision_ == 0)
            revision_ = nextRevision();
        return revision_;
    }

    // Same names with the same values, order aside; numbers compare by value, so "5,5" equals "5.5".
    bool sameAs(const PropertyList& other) const;

    // Reads "12,5", "12.5", "-2,685E-5"; false for anything else, for infinities and NaN.
    static bool parseNumber(QStringView text, double* out);
    // Writes a float as the format does: up to 15 significant digits, no trailing zeros, "E-8"
    // exponents, '.' as separator (the writer swaps in the layout's separator).
    static QString formatNumber(double v);

private:
    static quint64 nextRevision();
    void touch() { revision_ = 0; }

    std::vector<Property> items_;
    mutable quint64 revision_ = 0; // 0: changed since last asked
};

} // namespace vgn::report
