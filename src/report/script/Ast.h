// The parsed form of expressions and scripts. Names are stored upper-cased (key) beside their
// spelling, as PascalScript resolves them without regard to case.
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace vgn::report {

struct Expr;
struct Stmt;
using ExprPtr = std::unique_ptr<Expr>;
using StmtPtr = std::unique_ptr<Stmt>;

enum class Op { Add, Sub, Mul, Div, IntDiv, Mod, And, Or, Xor, Eq, Ne, Lt, Gt, Le, Ge, In, Neg, Not, Plus };

struct Expr
{
    enum class Kind { Literal, Name, Field, Variable, Member, Index, Call, Unary, Binary, Set, Nil };
    Kind kind = Kind::Literal;
    int line = 1, column = 1;
    int from = 0, to = 0; // source span, for aggregates that need their argument's text
    QVariant value;       // Literal
    QString name;         // Name, Member, Call (callee name when callee is a plain name), Variable
    QString key;          // upper-cased name
    QString dataSet;      // Field
    Op op = Op::Add;
    ExprPtr a, b;         // operands; Member/Index/Call base in a
    std::vector<ExprPtr> args; // Call arguments, Index subscripts, Set members
};

struct CaseArm
{
    std::vector<std::pair<ExprPtr, ExprPtr>> labels; // value, or low..high
    StmtPtr body;
};

struct Stmt
{
    enum class Kind { Empty, Assign, Call, Block, If, Case, For, While, Repeat, Exit, Break, Continue, With };
    Kind kind = Kind::Empty;
    int line = 1, column = 1;
    ExprPtr target; // Assign target, For variable, With object
    ExprPtr value;  // Assign value, Call expression, conditions, case selector, For start, Exit result
    ExprPtr limit;  // For end
    bool downTo = false;
    std::vector<StmtPtr> body; // Block, Repeat
    StmtPtr thenPart, elsePart; // If; loop body in thenPart; Case else in elsePart
    std::vector<CaseArm> arms;
};

struct VarDecl
{
    QString name, key, type;
    ExprPtr initial;
    // array[low..high]: the variable holds a map from index to value.
    bool isArray = false;
};

struct Routine
{
    QString name, key;
    bool isFunction = false;
    std::vector<QString> params; // keys
    std::vector<bool> byRef;
    std::vector<VarDecl> locals;
    StmtPtr body;
    int line = 1, column = 1;
};

struct Program
{
    QString source;
    std::vector<VarDecl> globals;
    QHash<QString, std::shared_ptr<Routine>> routines; // by key
    StmtPtr main; // null when the script has no main block
};

} // namespace vgn::report
