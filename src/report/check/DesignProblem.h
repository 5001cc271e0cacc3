// One finding of the design-time check: the object it concerns, what is wrong and where.
#pragma once

#include <QString>

namespace vgn::report {

class ReportComponent;

struct DesignProblem
{
    const ReportComponent* object = nullptr; // the report itself for script problems
    QString objectName;
    QString kind;    // the object's class name
    QString message; // "unknown field \"NIT\" of dataset \"QryGnEmpre\""
    QString source;  // the expression, or the script line, the problem is in; may be empty
    int line = 0, column = 0; // in the memo text or the script; 0 when not tied to a place

    // "Memo1 TfrxMemoView: unknown function 'Foo' in [Foo(1)] at 1:2"
    QString toLine() const
    {
        QString s = QStringLiteral("%1 %2: %3").arg(objectName, kind, message);
        if (!source.isEmpty())
            s += QStringLiteral(" in %1").arg(source);
        if (line > 0)
            s += QStringLiteral(" at %1:%2").arg(line).arg(column);
        return s;
    }
};

} // namespace vgn::report
