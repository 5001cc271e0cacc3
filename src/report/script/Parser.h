// Recursive-descent parser of PascalScript programs and of report expressions (memo brackets,
// conditions, variable values). Errors are ScriptError with line and column; nesting is bounded.
#pragma once

#include "report/script/Ast.h"
#include "report/script/Lexer.h"

namespace vgn::report {

class Parser
{
public:
    // Text after the final "end." is ignored, as inherited layouts keep their parent's script there.
    static std::shared_ptr<Program> parseProgram(const QString& source);
    // One expression; in memo expressions a field may be written without brackets (Ds."Field").
    static ExprPtr parseExpression(const QString& source);

    static constexpr int maxDepth = 200;
    // Operators per expression text: evaluation and destruction recurse along operator chains.
    static constexpr int maxChain = 2000;

private:
    explicit Parser(const QString& source);
    void advance();
    bool is(Tok k) const { return tok_.kind == k; }
    bool isWord(const char* word) const;
    bool acceptWord(const char* word);
    void expectWord(const char* word);
    void expect(Tok k, const char* what);
    [[noreturn]] void fail(const QString& text) const;
    [[noreturn]] void fail(const QString& text, const Token& at) const;
    bool isReserved() const;

    void parseTop(Program& p);
    void parseVarSection(std::vector<VarDecl>& out);
    std::shared_ptr<Routine> parseRoutine();
    StmtPtr parseStatement();
    StmtPtr parseBlock();
    void parseStatementList(std::vector<StmtPtr>& out, const char* terminator);
    ExprPtr parseExpr();
    ExprPtr parseSimple();
    ExprPtr binary(ExprPtr left, Op op, ExprPtr (Parser::*next)());
    ExprPtr parseTerm();
    ExprPtr parseFactor();
    ExprPtr parsePrimary();
    ExprPtr parseReference();
    ExprPtr makeExpr(Expr::Kind k, const Token& at) const;

    struct DepthGuard
    {
        explicit DepthGuard(Parser& p);
        ~DepthGuard() { --p_.depth_; }
        Parser& p_;
    };

    Lexer lexer_;
    Token tok_;
    Token prev_;
    int depth_ = 0;
    int chain_ = 0;
};

} // namespace vgn::report
