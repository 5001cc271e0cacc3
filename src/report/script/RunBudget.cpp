/*
 * Keeps the counters and limits that stop a runaway report run. Limits start from defaults that
 * environment settings may replace. Script memory is estimated rather than measured: footprint()
 * and entryFootprint() price values, stored() adds up those prices until a scan is due, and held()
 * judges the scan's total and restarts the count. Steps are refused by a return value, while
 * memory, rows and pages past their limit throw RunLimitError.
 */
#include "report/script/RunBudget.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>

namespace vgn::report {

namespace {

qint64 setting(const char* name, qint64 fallback)
{
    bool ok = false;
    // An unset variable reads as empty text, which fails to parse, so it falls back just as
    // malformed, zero or negative text does. The environment therefore cannot switch a limit off.
    const qint64 value = qgetenv(name).trimmed().toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}

// What Qt's containers take per value and per entry besides the data itself, rounded up.
constexpr qint64 kValueBytes = 32;
constexpr qint64 kEntryBytes = 64;

} // namespace

RunBudget::Limits RunBudget::limitsFromEnvironment()
{
    Limits limits;
    limits.scriptSteps = setting("VGN_SCRIPT_MAX_STEPS", limits.scriptSteps);
    limits.scriptBytes = setting("VGN_SCRIPT_MAX_BYTES", limits.scriptBytes);
    limits.rows = setting("VGN_MAX_REPORT_ROWS", limits.rows);
    limits.pages = setting("VGN_MAX_PAGES", limits.pages);
    return limits;
}

QString RunBudget::stepsRefusal() const
{
    return QStringLiteral("the script was stopped after %1 steps of this report run (an endless loop?): "
                          "the limit VGN_SCRIPT_MAX_STEPS")
        .arg(limits_.scriptSteps);
}

bool RunBudget::stored(qint64 bytes)
{
    // Without a limit nothing is counted and no scan is requested.
    if (limits_.scriptBytes <= 0)
        return false;
    storedSinceScan_ += bytes;
    // The default 256 MiB asks for a scan after 16 MiB; the 64 KiB floor applies to limits under 1
    // MiB. The answer stays true until held() resets the count.
    return storedSinceScan_ > std::max<qint64>(limits_.scriptBytes / 16, 64 * 1024);
}

void RunBudget::held(qint64 bytes)
{
    storedSinceScan_ = 0;
    if (limits_.scriptBytes > 0 && bytes > limits_.scriptBytes)
        throw RunLimitError(QStringLiteral("the script was stopped holding %1 bytes of values, more than the "
                                           "%2 a report run may hold: the limit VGN_SCRIPT_MAX_BYTES")
                                .arg(bytes)
                                .arg(limits_.scriptBytes));
}

qint64 RunBudget::footprint(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QString:
        return kValueBytes + 2 * qint64(v.toString().size());
    case QMetaType::QByteArray:
        return kValueBytes + qint64(v.toByteArray().size());
    case QMetaType::QStringList: {
        qint64 n = kValueBytes;
        for (const QString& s : v.toStringList())
            n += kEntryBytes + 2 * qint64(s.size());
        return n;
    }
    case QMetaType::QVariantList: {
        qint64 n = kValueBytes;
        // Nested lists and maps recurse: a list holding one integer costs 32 + 64 + 32 = 128
        // bytes.
        for (const QVariant& item : v.toList())
            n += kEntryBytes + footprint(item);
        return n;
    }
    case QMetaType::QVariantMap: {
        qint64 n = kValueBytes;
        const QVariantMap m = v.toMap();
        for (auto it = m.constBegin(); it != m.constEnd(); ++it)
            n += entryFootprint(it.key(), it.value());
        return n;
    }
    default:
        return kValueBytes;
    }
}

qint64 RunBudget::entryFootprint(const QString& key, const QVariant& v)
{
    return kEntryBytes + 2 * qint64(key.size()) + footprint(v);
}

void RunBudget::checkRows(qint64 rows) const
{
    // Reaching the limit exactly is allowed; the next row throws.
    if (limits_.rows > 0 && rows > limits_.rows)
        throw RunLimitError(QStringLiteral("the report stopped after %1 data rows: the limit VGN_MAX_REPORT_ROWS")
                                .arg(limits_.rows));
}

void RunBudget::checkPages(qint64 pages) const
{
    if (limits_.pages > 0 && pages > limits_.pages)
        throw RunLimitError(QStringLiteral("the report stopped after %1 pages: the limit VGN_MAX_PAGES").arg(limits_.pages));
}

} // namespace vgn::report
