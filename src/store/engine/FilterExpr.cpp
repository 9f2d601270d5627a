/*
 * Turns a filter text into an SQL condition plus its bound text values, with a tokenizer that
 * always holds one token of lookahead and a recursive-descent parser, one function per precedence
 * level (or, and, not, comparison). Field names are resolved against the TableDef and quoted.
 * Numbers and booleans are written into the SQL as integers, while text literals become '?' with
 * their values collected in order. A parse error does not stop the parse: the first message is
 * kept, the failing step returns a placeholder, and run() discards the SQL and reports that
 * message with the filter text as the place.
 */
#include "store/engine/FilterExpr.h"

#include "store/engine/Database.h"

#include <cctype>

namespace wavelo::store {

namespace {

// Keywords such as "and", "is" or "null" are Ident tokens too, and so is a double-quoted name. A
// default-built token is End, which advance() leaves in place at the end of the input and after an
// error.
struct Token {
    enum Kind { End, Ident, Number, Text, Op, LParen, RParen } kind = End;
    std::string text;
};

class Parser {
public:
    // Reading the first token here is what lets every parse function start by looking at m_tok.
    Parser(std::string_view text, const TableDef& def) : m_text(text), m_def(def) { advance(); }

    Outcome<SqlCondition> run() {
        std::string sql = parseOr();
        // Input left over after a complete expression is an error; for "A B" the message is
        // "unexpected 'B'".
        if (m_error.empty() && m_tok.kind != Token::End)
            fail("unexpected '" + m_tok.text + "'");
        if (!m_error.empty())
            return makeError(m_error, "filter \"" + std::string(m_text) + "\"");
        return SqlCondition{sql, std::move(m_params)};
    }

private:
    // Only the first error is kept, because later ones are usually caused by the placeholders
    // returned after it.
    void fail(const std::string& msg) {
        if (m_error.empty())
            m_error = msg;
    }

    // Matches keywords in any case. A double-quoted "and" is also an Ident, so quoting a name does
    // not stop it being taken as a keyword.
    bool isWord(const char* w) const { return m_tok.kind == Token::Ident && equalsNoCase(m_tok.text, w); }

    // Skips blanks, then classifies the next token by its first character. Each branch leaves
    // m_pos just past the token it read.
    void advance() {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
        m_tok = {};
        if (m_pos >= m_text.size())
            return;
        const char c = m_text[m_pos];
        auto digit = [&](size_t p) { return p < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[p])); };
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t s = m_pos;
            while (m_pos < m_text.size() &&
                   (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_'))
                ++m_pos;
            m_tok = {Token::Ident, std::string(m_text.substr(s, m_pos - s))};
        } else if (digit(m_pos) || (c == '-' && digit(m_pos + 1))) {
            size_t s = m_pos++;
            while (digit(m_pos))
                ++m_pos;
            m_tok = {Token::Number, std::string(m_text.substr(s, m_pos - s))};
        } else if (c == '\'' || c == '"') {
            // '…' is text, "…" a field name with characters like '-' ("SW-ID").
            size_t s = ++m_pos;
            // There is no escape for the quote character inside a quoted string; the first
            // matching quote ends it.
            while (m_pos < m_text.size() && m_text[m_pos] != c)
                ++m_pos;
            // m_tok stays End here, so the parser goes on as if the input had ended and the
            // unterminated-quote message is the one reported.
            if (m_pos >= m_text.size()) {
                fail("unterminated quote");
                return;
            }
            m_tok = {c == '\'' ? Token::Text : Token::Ident, std::string(m_text.substr(s, m_pos - s))};
            ++m_pos;
        } else if (c == '(' || c == ')') {
            ++m_pos;
            m_tok = {c == '(' ? Token::LParen : Token::RParen, std::string(1, c)};
        } else if (c == '=' || c == '<' || c == '>') {
            size_t s = m_pos++;
            // Accepts "<=", ">=", "==" and "<>" as two-character operators, and otherwise the
            // single character. "!=" is not an operator, since '!' is an unexpected character.
            if (m_pos < m_text.size() && (m_text[m_pos] == '=' || (c == '<' && m_text[m_pos] == '>')))
                ++m_pos;
            m_tok = {Token::Op, std::string(m_text.substr(s, m_pos - s))};
        } else {
            fail(std::string("unexpected character '") + c + "'");
            // Jumping to the end makes the next token End, so the parse winds down without reading
            // more input.
            m_pos = m_text.size();
        }
    }

    // Each repetition wraps what came before, so "a or b or c" becomes "((a OR b) OR c)". The
    // and-level works the same way, which gives "and" the tighter binding.
    std::string parseOr() {
        std::string left = parseAnd();
        while (isWord("or")) {
            advance();
            left = "(" + left + " OR " + parseAnd() + ")";
        }
        return left;
    }

    std::string parseAnd() {
        std::string left = parseNot();
        while (isWord("and")) {
            advance();
            left = "(" + left + " AND " + parseNot() + ")";
        }
        return left;
    }

    // Recursion lets "not" repeat: "not not A" gives "(NOT (NOT ...))".
    std::string parseNot() {
        if (isWord("not")) {
            advance();
            return "(NOT " + parseNot() + ")";
        }
        return parseCmp();
    }

    std::string parseCmp() {
        // After a '(' the whole or-level is parsed again. On a missing ')' the error is recorded,
        // but the token is consumed anyway so the parse can finish.
        if (m_tok.kind == Token::LParen) {
            advance();
            std::string inner = parseOr();
            if (m_tok.kind != Token::RParen)
                fail("missing ')'");
            advance();
            return "(" + inner + ")";
        }
        // Keywords cannot stand where a field name is expected, so "and = 1" is refused even
        // though it is an Ident.
        if (m_tok.kind != Token::Ident || isWord("and") || isWord("or") || isWord("not") || isWord("is")) {
            fail(m_tok.kind == Token::End ? "expression ends too early"
                                          : "expected a field name at '" + m_tok.text + "'");
            // "0" keeps the SQL text well-formed while the parse continues; run() throws it away
            // because an error is set.
            return "0";
        }
        const FieldDef* f = m_def.field(m_tok.text);
        if (!f) {
            fail("unknown field '" + m_tok.text + "'");
            return "0";
        }
        advance();
        const std::string col = quoteIdent(f->name);
        if (isWord("is")) {
            advance();
            bool negated = false;
            if (isWord("not")) {
                negated = true;
                advance();
            }
            if (!isWord("null"))
                fail("expected 'null' after 'is'");
            advance();
            return "(" + col + (negated ? " IS NOT NULL)" : " IS NULL)");
        }
        if (m_tok.kind == Token::Op) {
            // The operator text from the tokenizer is used as written in the SQL.
            std::string op = m_tok.text == "<>" ? "<>" : m_tok.text;
            advance();
            std::string rhs;
            if (m_tok.kind == Token::Number) {
                try {
                    // The round trip through stoll normalizes the literal ("-007" becomes "-7"),
                    // and a value beyond the 64-bit range lands in the catch.
                    rhs = std::to_string(std::stoll(m_tok.text));
                } catch (...) {
                    fail("number out of range");
                }
            } else if (m_tok.kind == Token::Text) {
                // Text values are pushed in the order the parser meets them. Each level appends
                // the left operand's SQL before parsing the right one, so this order matches the
                // order of the '?' marks in the result.
                m_params.emplace_back(m_tok.text);
                rhs = "?";
            } else if (isWord("true") || isWord("false")) {
                rhs = isWord("true") ? "1" : "0";
            } else {
                fail("expected a value after '" + op + "'");
            }
            advance();
            // String fields are compared with the WNOCASE collation on the column side, just as
            // case-insensitive indexes order them in the tables.
            std::string coll = isStringType(f->type) ? " COLLATE WNOCASE" : "";
            return "(" + col + coll + " " + op + " " + rhs + ")";
        }
        // A field with no operator is a boolean test; "IstStaffel" becomes a test that the column
        // is not 0. Any other field type written bare is an error.
        if (f->type != FieldType::Boolean) {
            fail("field '" + f->name + "' is not a boolean");
            return "0";
        }
        return "(" + col + " <> 0)";
    }

    std::string_view m_text;
    const TableDef& m_def;
    size_t m_pos = 0;
    Token m_tok;
    std::string m_error;
    std::vector<Value> m_params;
};

} // namespace

// Each call gets its own Parser, so no state carries over between filters.
Outcome<SqlCondition> filterToSql(std::string_view text, const TableDef& def) { return Parser(text, def).run(); }

} // namespace wavelo::store
