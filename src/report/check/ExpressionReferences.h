// The names a parsed expression or script reads: dataset fields, <variables>, plain names and
// calls of plain-named functions, each with its line and column in the parsed text.
#pragma once

#include "report/script/Ast.h"

#include <vector>

namespace vgn::report {

struct ExpressionReference
{
    enum class Kind { Field, Variable, Name, Call };
    Kind kind = Kind::Name;
    QString dataSet; // Field
    QString name;    // field, variable, name or function as written
    int line = 1, column = 1;
};

class ExpressionReferences
{
public:
    static std::vector<ExpressionReference> of(const Expr& e);
    // Fields, variables and calls of a whole program (its statements and routines); plain names
    // are left out, as locals and parameters shadow them.
    static std::vector<ExpressionReference> ofProgram(const Program& p);
};

} // namespace vgn::report
