// SUM, COUNT, AVG, MIN and MAX as memos write them: SUM(expression[, band[, flags]]),
// COUNT(band[, flags]). Calls are found in memo texts before preparation, so the rows of their
// data band can be added up while it prints; the band that shows one reads and then resets it.
#pragma once

#include "report/script/ScriptValue.h"

#include <QStringList>
#include <vector>

namespace vgn::report {

class Band;

struct AggregateCall
{
    QString function;  // upper case
    QStringList args;  // argument texts as written
    // The call's identity, the same for the text found here and the one the interpreter parsed.
    QString key() const { return keyOf(function, args); }
    static QString keyOf(const QString& function, const QStringList& args);
};

// Every SUM( ... ) and the like in script or expression text, nested ones included.
std::vector<AggregateCall> findAggregateCalls(const QString& text);
// The same inside the [..] of a memo text only.
std::vector<AggregateCall> findAggregateCallsInMemo(const QString& text);

// Flags of the third argument.
enum AggregateFlag { CountInvisibleBands = 1, RunningTotal = 2 };

class Accumulator
{
public:
    void add(const QVariant& v, const FormatSettings& fs);
    void addRow() { ++rows_; }
    void reset() { *this = Accumulator(); }
    // The function's value over what was added: SUM and AVG 0 and MIN/MAX Null over nothing.
    // AVG is SUM over the values in it: a null or a text that is no number is not averaged.
    QVariant value(const QString& function) const;

private:
    double sum_ = 0;
    qint64 integerSum_ = 0;
    bool allInteger_ = true;
    qint64 numbers_ = 0; // values added to the sum
    qint64 rows_ = 0;    // rows added (COUNT)
    QVariant min_, max_;
    double minKey_ = 0, maxKey_ = 0;
    QString minText_, maxText_;
};

} // namespace vgn::report
