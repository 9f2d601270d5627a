#pragma once
// Tokenizer and tree builder of the upper-case Lenex dialect (data as element text).
//
// Tolerant: every problem becomes an error or warning line "Line %d: %s" in the document and the
// parse goes on, so one load reports all problems. Two errors end it: nesting deeper than
// kLnxMaxDepth, and the end of the file inside an open element (a file cut off). The position of a message is the
// larger of the line counter and the start-tag counter. Unlike the original format, predefined and numeric character
// references are decoded in text and attribute values.

#include "exchange/LnxElement.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wavelo::exchange {

class TLenex;

class TLnxParser {
public:
    using Progress = std::function<void(int line)>;
    explicit TLnxParser(TLenex& doc) : m_doc(doc) {}

    // Parses `data` (UTF-8); returns the LENEX root or null ("No LENEX - File !").
    std::unique_ptr<TLnxObject> parse(std::string_view data, const Progress& progress = {});
    const std::string& processingInstruction() const { return m_pi; }

    enum class Tok { Eof, PI, Comment, Decl, StartTag, EndTag, EmptyClose, TagClose, AttrName, AttrValue, Data };
    struct Token {
        Tok type = Tok::Eof;
        std::string text;
        int pos = 0;
    };
    // The next token (public for the fuzz target and tests).
    Token next();
    void reset(std::string_view data);

private:
    enum class State { Content, InTag, ExpectEq, ExpectValue, ExpectEndGt };
    struct Open {
        TLnxAbstractElement* element;
        std::unique_ptr<TLnxAbstractElement> detached; // pushed below a data element: dropped at its end
    };

    int position();
    void error(const std::string& msg, std::uint8_t level);
    void warning(const std::string& msg, std::uint8_t level);
    void skipWhite();
    std::string readName();
    void skipSubtree(const std::string& name);
    void handleStart(const Token& t);
    void handleEnd(const std::string& name);

    TLenex& m_doc;
    std::string_view m_data;
    std::size_t m_pos = 0;
    std::size_t m_lineScan = 0;
    int m_line = 1;
    int m_tags = 0;
    State m_state = State::Content;
    std::string m_pi;
    std::vector<Open> m_stack;
    std::string m_pendingAttr;
    bool m_hasPendingAttr = false;
    bool m_stop = false;
    Progress m_progress;
    std::size_t m_lastBlock = 0;
};

// Decodes "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" and "&#N;"/"&#xN;" (to UTF-8); other text stays.
std::string lnxDecodeEntities(std::string_view text);

} // namespace wavelo::exchange
