// Walks expression and statement trees; the interpreter resolves what is found here at run time.
#include "report/check/ExpressionReferences.h"

namespace vgn::report {
namespace {

// Appends references in the order the tree is walked, parent before children. withNames is handed
// down unchanged, so plain names are collected either throughout the tree or not at all.
void walk(const Expr& e, bool withNames, std::vector<ExpressionReference>& out)
{
    switch (e.kind) {
    case Expr::Kind::Field:
        out.push_back({ExpressionReference::Kind::Field, e.dataSet, e.name, e.line, e.column});
        break;
    case Expr::Kind::Variable:
        out.push_back({ExpressionReference::Kind::Variable, {}, e.name, e.line, e.column});
        break;
    case Expr::Kind::Name:
        if (withNames)
            out.push_back({ExpressionReference::Kind::Name, {}, e.name, e.line, e.column});
        break;
    case Expr::Kind::Call:
        // The name node of the function is not walked, or it would be listed again as a plain
        // name. Foo(Bar) gives the call Foo, then the name Bar if names are wanted. A call on
        // anything else, such as a method, leaves the switch and has its base and arguments walked
        // below.
        if (e.a && e.a->kind == Expr::Kind::Name) {
            // Placed at the function's name rather than at its parenthesis.
            out.push_back({ExpressionReference::Kind::Call, {}, e.name, e.a->line, e.a->column});
            for (const auto& arg : e.args)
                walk(*arg, withNames, out);
            return;
        }
        break;
    case Expr::Kind::Member:
        // Only the base is a name of its own; the member belongs to what the base is.
        if (e.a)
            walk(*e.a, withNames, out);
        return;
    default:
        break;
    }
    if (e.a)
        walk(*e.a, withNames, out);
    if (e.b)
        walk(*e.b, withNames, out);
    for (const auto& arg : e.args)
        walk(*arg, withNames, out);
}

// Which of these parts are set depends on the kind of statement, so each is tested for null
// instead of switching on the kind. Nested statements recurse.
void walkStmt(const Stmt& s, std::vector<ExpressionReference>& out)
{
    for (const Expr* e : {s.target.get(), s.value.get(), s.limit.get()})
        if (e)
            walk(*e, false, out);
    for (const auto& b : s.body)
        walkStmt(*b, out);
    if (s.thenPart)
        walkStmt(*s.thenPart, out);
    if (s.elsePart)
        walkStmt(*s.elsePart, out);
    for (const CaseArm& arm : s.arms) {
        // A label is a pair of bounds and either may be null; both are expressions and may hold
        // references of their own.
        for (const auto& [low, high] : arm.labels) {
            if (low)
                walk(*low, false, out);
            if (high)
                walk(*high, false, out);
        }
        if (arm.body)
            walkStmt(*arm.body, out);
    }
}

} // namespace

// Plain names are included here, as a single expression declares no locals that could shadow them.
std::vector<ExpressionReference> ExpressionReferences::of(const Expr& e)
{
    std::vector<ExpressionReference> out;
    walk(e, true, out);
    return out;
}

std::vector<ExpressionReference> ExpressionReferences::ofProgram(const Program& p)
{
    std::vector<ExpressionReference> out;
    // The order is initial values of globals, then each routine's locals and body, then the main
    // block. Findings made from the list keep that order.
    for (const VarDecl& d : p.globals)
        if (d.initial)
            walk(*d.initial, false, out);
    for (const auto& r : p.routines) {
        for (const VarDecl& d : r->locals)
            if (d.initial)
                walk(*d.initial, false, out);
        if (r->body)
            walkStmt(*r->body, out);
    }
    if (p.main)
        walkStmt(*p.main, out);
    return out;
}

} // namespace vgn::report
