/*
 * Turns Lenex markup text into an element tree rooted at a LENEX object. next() is a tokenizer
 * steered by m_state that yields tags, attribute names and values, text, comments and
 * declarations, decoding entities through lnxDecodeEntities. parse() consumes those tokens over a
 * stack of open elements, which handleStart, handleEnd and the EmptyClose case push and pop.
 * error() and warning() report to m_doc at position(), a lazily counted line number, and can mark
 * the innermost open element. reset() must run before any token is read, which parse() does first.
 */
#include "exchange/LnxParser.h"

#include "exchange/Lenex.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace wavelo::exchange {

namespace {
// Letters, digits, '$', '-' and '_' make up tag and attribute names; any other character, such as
// ':' or '.', ends a name.
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '$' || c == '-' || c == '_'; }
// Every byte up to 32 counts as white space, control characters included; the unsigned cast keeps
// UTF-8 bytes from 0x80 up out of it.
bool isWhite(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isWhite(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isWhite(s.back()))
        s.remove_suffix(1);
    return s;
}

// ASCII case-insensitive comparison; lengths must match first, so std::equal never reads past b.
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void appendUtf8(std::string& out, std::uint32_t cp) {
    // NUL, surrogates and values above the Unicode range become U+FFFD, written as three bytes.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80)
        out += static_cast<char>(cp);
    else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
} // namespace

// Text without '&' is copied unchanged, which is the common case.
std::string lnxDecodeEntities(std::string_view text) {
    if (text.find('&') == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        std::size_t semi = text.find(';', i + 1);
        // A reference longer than 12 characters, or one with no ';' after it, is kept as written.
        if (semi == std::string_view::npos || semi - i > 12) {
            out += '&';
            continue;
        }
        std::string_view ref = text.substr(i + 1, semi - i - 1);
        bool done = true;
        if (ref == "amp")
            out += '&';
        else if (ref == "lt")
            out += '<';
        else if (ref == "gt")
            out += '>';
        else if (ref == "quot")
            out += '"';
        else if (ref == "apos")
            out += '\'';
        else if (ref.size() > 1 && ref[0] == '#') {
            // Numeric references: "&#233;" gives 233 (0xE9), written as bytes 0xC3 0xA9; "&#;",
            // "&#x;", trailing junk or a value too big for 32 bits leave the text literal.
            bool hex = ref[1] == 'x' || ref[1] == 'X';
            std::string_view digits = ref.substr(hex ? 2 : 1);
            std::uint32_t cp = 0;
            auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
            if (digits.empty() || ec != std::errc() || p != digits.data() + digits.size())
                done = false;
            else
                appendUtf8(out, cp);
        } else {
            done = false;
        }
        // On success the loop resumes after ';'; otherwise only '&' is written and the reference's
        // characters are copied one by one on the following passes, so "&nbsp;" stays as written.
        if (done)
            i = semi;
        else
            out += '&';
    }
    return out;
}

void TLnxParser::reset(std::string_view data) {
    m_data = data;
    m_pos = m_lineScan = 0;
    m_line = 1;
    // position() reports at least this count, so in a file written on one line the fifth start tag
    // reports 5 rather than 1.
    m_tags = 0; // the n-th start tag is at position n at the earliest
    m_state = State::Content;
    m_lastBlock = 0;
}

// Newlines are counted only between the last scanned offset and m_pos, so the total counting cost
// stays linear as m_pos only moves forward.
int TLnxParser::position() {
    std::size_t upto = std::min(m_pos, m_data.size());
    if (upto > m_lineScan) {
        m_line += static_cast<int>(std::count(m_data.begin() + static_cast<std::ptrdiff_t>(m_lineScan),
                                              m_data.begin() + static_cast<std::ptrdiff_t>(upto), '\n'));
        m_lineScan = upto;
    }
    return std::max(m_line, m_tags);
}

// A level of 0 only records the message; a nonzero level also marks the innermost open element,
// whose ancestors markError raises too.
void TLnxParser::error(const std::string& msg, std::uint8_t level) {
    m_doc.addError(position(), msg);
    if (!m_stack.empty() && level)
        m_stack.back().element->markError(level);
}

void TLnxParser::warning(const std::string& msg, std::uint8_t level) {
    m_doc.addWarning(position(), msg);
    if (!m_stack.empty() && level)
        m_stack.back().element->markError(level);
}

void TLnxParser::skipWhite() {
    while (m_pos < m_data.size() && isWhite(m_data[m_pos]))
        ++m_pos;
}

std::string TLnxParser::readName() {
    std::size_t start = m_pos;
    while (m_pos < m_data.size() && isNameChar(m_data[m_pos]))
        ++m_pos;
    return std::string(m_data.substr(start, m_pos - start));
}

TLnxParser::Token TLnxParser::next() {
    Token t;
    // The progress callback fires once each time the read offset enters a new 4096-byte block.
    if (m_progress && m_pos / 4096 != m_lastBlock) {
        m_lastBlock = m_pos / 4096;
        m_progress(position());
    }
    for (;;) {
        skipWhite();
        // The token position is taken after skipping white space, so it names the line where the
        // token itself starts.
        t.pos = position();
        if (m_pos >= m_data.size()) {
            t.type = Tok::Eof;
            return t;
        }
        char c = m_data[m_pos];
        switch (m_state) {
        case State::Content: {
            if (c != '<') {
                std::size_t end = m_data.find('<', m_pos);
                if (end == std::string_view::npos)
                    end = m_data.size();
                // Text between tags is trimmed, and runs of white space alone produce no token.
                std::string_view text = trimmed(m_data.substr(m_pos, end - m_pos));
                m_pos = end;
                if (text.empty())
                    continue;
                t.type = Tok::Data;
                t.text = lnxDecodeEntities(text);
                return t;
            }
            std::string_view rest = m_data.substr(m_pos);
            // An unterminated comment, declaration or instruction runs to the end of the data.
            if (rest.substr(0, 4) == "<!--") {
                std::size_t end = m_data.find("-->", m_pos + 4);
                std::size_t stop = end == std::string_view::npos ? m_data.size() : end;
                t.text = std::string(trimmed(m_data.substr(m_pos + 4, stop - m_pos - 4)));
                m_pos = end == std::string_view::npos ? m_data.size() : end + 3;
                t.type = Tok::Comment;
                return t;
            }
            if (rest.substr(0, 2) == "<!") {
                std::size_t end = m_data.find('>', m_pos + 2);
                std::size_t stop = end == std::string_view::npos ? m_data.size() : end;
                t.text = std::string(m_data.substr(m_pos + 2, stop - m_pos - 2));
                m_pos = end == std::string_view::npos ? m_data.size() : end + 1;
                t.type = Tok::Decl;
                return t;
            }
            if (rest.substr(0, 2) == "<?") {
                std::size_t end = m_data.find("?>", m_pos + 2);
                std::size_t stop = end == std::string_view::npos ? m_data.size() : end;
                t.text = std::string(m_data.substr(m_pos + 2, stop - m_pos - 2));
                m_pos = end == std::string_view::npos ? m_data.size() : end + 2;
                t.type = Tok::PI;
                return t;
            }
            // "</" followed by a name is an end tag; its closing '>' is consumed by the
            // ExpectEndGt state on the next call.
            if (rest.size() > 2 && rest[1] == '/' && isNameChar(rest[2])) {
                m_pos += 2;
                t.text = readName();
                t.type = Tok::EndTag;
                m_state = State::ExpectEndGt;
                return t;
            }
            // A start tag switches to InTag so that attributes, '>' or "/>" are read next; the
            // count feeds position().
            if (rest.size() > 1 && isNameChar(rest[1])) {
                ++m_pos;
                t.text = readName();
                t.type = Tok::StartTag;
                ++m_tags;
                m_state = State::InTag;
                return t;
            }
            // A lone "<" that starts no tag: keep it as text up to the next "<".
            std::size_t end = m_data.find('<', m_pos + 1);
            if (end == std::string_view::npos)
                end = m_data.size();
            t.text = lnxDecodeEntities(trimmed(m_data.substr(m_pos, end - m_pos)));
            m_pos = end;
            t.type = Tok::Data;
            return t;
        }
        case State::InTag:
            // Attribute names must begin with a letter; other stray characters in a tag are
            // skipped one by one further down.
            if (std::isalpha(static_cast<unsigned char>(c))) {
                t.text = readName();
                t.type = Tok::AttrName;
                m_state = State::ExpectEq;
                return t;
            }
            if (c == '/') {
                ++m_pos;
                skipWhite();
                if (m_pos < m_data.size() && m_data[m_pos] == '>')
                    ++m_pos;
                else
                    error("> expected !", 2);
                m_state = State::Content;
                t.type = Tok::EmptyClose;
                return t;
            }
            if (c == '>') {
                ++m_pos;
                m_state = State::Content;
                t.type = Tok::TagClose;
                return t;
            }
            // The '<' is not consumed, so the next call reads it in Content state as a new tag.
            if (c == '<') {
                // An unterminated tag: end it here rather than reading the next tag as attributes.
                error("> expected !", 2);
                m_state = State::Content;
                t.type = Tok::TagClose;
                return t;
            }
            // A quoted value with no name before it is still returned, and parse() reports it as
            // unexpected.
            if (c == '"') {
                std::size_t end = m_data.find('"', m_pos + 1);
                std::size_t stop = end == std::string_view::npos ? m_data.size() : end;
                t.text = lnxDecodeEntities(m_data.substr(m_pos + 1, stop - m_pos - 1));
                m_pos = end == std::string_view::npos ? m_data.size() : end + 1;
                t.type = Tok::AttrValue;
                return t;
            }
            ++m_pos;
            continue;
        case State::ExpectEq:
            if (c == '=') {
                ++m_pos;
                m_state = State::ExpectValue;
                continue;
            }
            // The character is not consumed, so InTag reads it again on the next pass.
            error("= expected !", 3);
            m_state = State::InTag;
            continue;
        case State::ExpectValue:
            m_state = State::InTag;
            if (c == '"') {
                std::size_t end = m_data.find('"', m_pos + 1);
                std::size_t stop = end == std::string_view::npos ? m_data.size() : end;
                t.text = lnxDecodeEntities(m_data.substr(m_pos + 1, stop - m_pos - 1));
                m_pos = end == std::string_view::npos ? m_data.size() : end + 1;
                t.type = Tok::AttrValue;
                return t;
            }
            // '>' and '/' stay unread so that InTag closes the tag with them.
            if (c == '>' || c == '/') {
                error("Value expected !", 3);
                continue;
            }
            // Single-quoted values end up here too, since only a double quote opens a value.
            error("Quote \" expected !", 3);
            // Step over the unquoted value so that it is not read as further attributes.
            while (m_pos < m_data.size() && !isWhite(m_data[m_pos]) && m_data[m_pos] != '>' && m_data[m_pos] != '/' &&
                   m_data[m_pos] != '<')
                ++m_pos;
            continue;
        // White space before '>' was already skipped, so "</NAME  >" is accepted.
        case State::ExpectEndGt:
            m_state = State::Content;
            if (c == '>')
                ++m_pos;
            else
                error("> expected !", 2);
            continue;
        }
    }
}

// Skips an unknown element by counting nested elements of the same name, compared without regard
// to case; an end of data stops the skip.
void TLnxParser::skipSubtree(const std::string& name) {
    int depth = 1;
    // Starts true because the start tag being skipped was just read: for "<FOO a="1"/>" the slash
    // brings depth from 1 to 0 at once.
    bool lastStartIsName = true;
    for (;;) {
        Token t = next();
        switch (t.type) {
        case Tok::Eof: return;
        case Tok::StartTag:
            // For "<FOO><FOO/></FOO>" depth goes 2, then 1 at the slash, then 0 at the end tag.
            lastStartIsName = iequals(t.text, name);
            if (lastStartIsName)
                ++depth;
            break;
        case Tok::EmptyClose:
            if (lastStartIsName)
                --depth;
            lastStartIsName = false;
            break;
        case Tok::EndTag:
            if (iequals(t.text, name))
                --depth;
            break;
        default: break;
        }
        if (depth == 0)
            return;
    }
}

// The unknown element is never pushed, so warnings from inside it while skipping mark its parent.
void TLnxParser::handleStart(const Token& t) {
    TLnxAbstractElement* top = m_stack.back().element;
    int kind = lnxKindOf(t.text);
    if (kind == lnx::UNKNOWN) {
        warning("Unknown Tag: " + t.text + " !", 2);
        skipSubtree(t.text);
        return;
    }
    // A wrong item kind in a collection is only reported (level 0); the element is still added
    // below.
    if (top->isCollection() && kind != static_cast<TLnxCollection*>(top)->itemKind())
        error("Unallowed tag in collection: " + t.text + " !", 0);
    // Reaching kLnxMaxDepth ends the whole parse through m_stop, which keeps walkers over the tree
    // within their depth limit.
    if (m_stack.size() >= static_cast<std::size_t>(kLnxMaxDepth)) {
        error("Elements nested deeper than " + std::to_string(kLnxMaxDepth) + " levels !", 0);
        m_stop = true;
        return;
    }
    auto element = makeLnxElement(kind, t.pos);
    TLnxAbstractElement* raw = element.get();
    // A child of a data element is reported and kept only by its stack entry, so its subtree is
    // parsed and then dropped when it is popped.
    if (top->isData()) {
        warning("No child elements allowed !", 3);
        m_stack.push_back({raw, std::move(element)});
        return;
    }
    // The qualified call uses the base append, not TLnxCollection's override, so a collection
    // takes the child whatever its kind.
    static_cast<TLnxAbstractObject*>(top)->TLnxAbstractObject::append(std::move(element));
    m_stack.push_back({raw, nullptr});
}

// Only an end tag whose name matches the innermost open element exactly, case included, closes it.
void TLnxParser::handleEnd(const std::string& name) {
    TLnxAbstractElement* top = m_stack.back().element;
    if (name == top->tag() && top->kind() != lnx::UNKNOWN) {
        m_stack.pop_back();
        return;
    }
    // A mismatched end tag is reported and ignored, leaving the open element open.
    error("Unexpected tag: /" + name + " !", 2);
}

// Returns the root, or nullptr when the data does not begin with a LENEX start tag.
std::unique_ptr<TLnxObject> TLnxParser::parse(std::string_view data, const Progress& progress) {
    reset(data);
    m_progress = progress;
    m_stack.clear();
    m_pi.clear();
    bool havePI = false;
    Token t;
    for (;;) {
        t = next();
        // Leading instructions and comments are skipped, and only the text of the first
        // instruction is kept in m_pi.
        if (t.type == Tok::PI) {
            if (!havePI)
                m_pi = t.text, havePI = true;
            continue;
        }
        if (t.type == Tok::Comment)
            continue;
        break;
    }
    // The root tag is compared case-sensitively; a declaration or text before it also fails here.
    if (t.type != Tok::StartTag || t.text != "LENEX") {
        m_doc.addError(t.type == Tok::Eof ? 0 : t.pos, "No LENEX - File !");
        return nullptr;
    }
    auto root = std::make_unique<TLnxObject>(lnx::LENEX, t.pos);
    m_stack.push_back({root.get(), nullptr});
    // An attribute name waits here for its value; the value is stored under the kind looked up
    // from that name.
    bool pendingName = false;
    TLnxAttribute pendingKind = TLnxAttribute::lxaUnknown;
    m_stop = false;
    while (!m_stack.empty() && !m_stop) {
        t = next();
        // A name left without a value is dropped once any other token arrives: in "<CLUB id>" the
        // '>' ends the tag and the name is discarded.
        if (t.type != Tok::AttrValue && pendingName && t.type != Tok::AttrName)
            pendingName = false;
        switch (t.type) {
        // The loop normally ends when the root's end tag empties the stack.
        case Tok::Eof:
            if (pendingName)
                error("Value expected !", 3);
            // A file that ends inside an element was cut off: reading it as closed would import
            // part of it.
            error("The file ends inside " + std::string(m_stack.back().element->tag()) + " (is it cut off?) !", 0);
            // Clearing the stack ends the loop.
            m_stack.clear();
            break;
        case Tok::Data: {
            TLnxAbstractElement* top = m_stack.back().element;
            if (top->isData())
                static_cast<TLnxDataElement*>(top)->setValue(t.text);
            else
                warning("Unexpected Data !", 2);
            break;
        }
        case Tok::StartTag: handleStart(t); break;
        case Tok::EndTag: handleEnd(t.text); break;
        // Attributes never push an element, so the top is always the element whose start tag this
        // slash ends.
        case Tok::EmptyClose: {
            // The slash closes the element whose start tag it ends.
            m_stack.pop_back();
            break;
        }
        case Tok::AttrName:
            if (pendingName)
                error("Value expected !", 3);
            pendingName = true;
            pendingKind = lnxAttributeOf(t.text);
            break;
        case Tok::AttrValue: {
            TLnxAbstractElement* top = m_stack.back().element;
            if (!pendingName) {
                error("Unexpected value \"" + t.text + "\" !", 3);
                break;
            }
            pendingName = false;
            // An id attribute also sets the numeric id, but only on objects; data elements and
            // collections keep it as text alone.
            if (pendingKind == TLnxAttribute::lxaID && !top->isData() && !top->isCollection())
                static_cast<TLnxObject*>(top)->setId(parseLnxInt(t.text));
            top->setAttribute(pendingKind, t.text);
            break;
        }
        default: break; // comments, instructions and declarations inside the root
        }
    }
    // Versions compare as strings, character by character: "01.02.0003" draws the warning, while
    // "1.3" does not since '1' sorts after '0'.
    if (root->text(lnx::VERSION) < "01.02.0004")
        m_doc.addWarning(0, "Expired LENEX - Version !");
    return root;
}

} // namespace wavelo::exchange
