// The worksheet functions' calls in the parts of an Office Open XML package as Calc stores them,
// rewritten under the names a user types: text only, no office needed, so that the rewriting
// is tested on its own (the component rewrites saved workbooks with it, saved_workbooks.cpp).
// The part is read by an XML parser (expat), which says where each formula's text lies; the
// prefixes are cut out of those bytes and nothing else changes.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <expat.h>

#include "formula_text.h"
#include "stored_formulas.h"

namespace cellkits::calc {

namespace {

// A run of bytes of the part to leave out: [begin, end).
using Cut = std::pair<std::size_t, std::size_t>;

std::string_view Local_Name(std::string_view qualified) {
    const std::size_t colon = qualified.rfind(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// The elements whose text is a formula: a cell's (f, and xm:f in the conditional formats and
// validations of Excel 2010's extensions), a defined name's, a conditional format's and a
// validation's.
bool Holds_Formula(std::string_view element) {
    const std::string_view name = Local_Name(element);
    return name == "f" || name == "definedName" || name == "formula" || name == "formula1" ||
           name == "formula2";
}

void Append_Utf8(unsigned long code, std::string* text) {
    if (code < 0x80) {
        text->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        text->push_back(static_cast<char>(0xC0 | (code >> 6)));
        text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        text->push_back(static_cast<char>(0xE0 | (code >> 12)));
        text->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        text->push_back(static_cast<char>(0xF0 | (code >> 18)));
        text->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        text->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The character a reference (the text between "&" and ";") stands for, in UTF-8; none for a
// reference this does not know.
bool Append_Reference(std::string_view reference, std::string* text) {
    static constexpr std::pair<std::string_view, char> PREDEFINED[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [name, character] : PREDEFINED) {
        if (reference == name) {
            text->push_back(character);
            return true;
        }
    }
    if (reference.size() < 2 || reference[0] != '#') {
        return false;
    }
    const bool hexadecimal = reference[1] == 'x';
    const std::string_view digits = reference.substr(hexadecimal ? 2 : 1);
    unsigned long code = 0;
    for (const char digit : digits) {
        const char* all = hexadecimal ? "0123456789abcdefABCDEF" : "0123456789";
        const char* found = std::strchr(all, digit);
        if (digit == '\0' || found == nullptr || code > 0x10FFFF) {
            return false;
        }
        const auto value = static_cast<unsigned long>(found - all);
        code = code * (hexadecimal ? 16 : 10) + (value >= 16 ? value - 6 : value);
    }
    if (digits.empty() || code > 0x10FFFF) {
        return false;
    }
    Append_Utf8(code, text);
    return true;
}

// The stored bytes of a formula's text (characters and references) read as the parser reads
// them, and for each byte of that text (and its end) where it lies among the stored bytes.
// False for a reference this does not know; the caller also compares the text with the
// parser's (a line end or a space in an attribute the parser changes), and a formula read
// otherwise stays as stored.
bool Read_Stored(std::string_view stored, std::string* text, std::vector<std::size_t>* at) {
    for (std::size_t position = 0; position < stored.size();) {
        const char c = stored[position];
        std::size_t next = position + 1;
        if (c == '&') {
            const std::size_t end = stored.find(';', position);
            if (end == std::string_view::npos ||
                !Append_Reference(stored.substr(position + 1, end - position - 1), text)) {
                return false;
            }
            next = end + 1;
        } else {
            text->push_back(c);
        }
        at->resize(text->size(), position);
        position = next;
    }
    at->push_back(stored.size());
    return true;
}

// The stored bytes of the value of an attribute in a start tag (as the parser accepted it:
// well-formed), or an empty view when the tag has no such attribute.
std::pair<std::size_t, std::size_t> Attribute_Value(std::string_view tag, std::string_view name) {
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t at = 1;
    while (at < tag.size() && !is_space(tag[at]) && tag[at] != '>' && tag[at] != '/') {
        ++at;
    }
    while (at < tag.size()) {
        while (at < tag.size() && is_space(tag[at])) {
            ++at;
        }
        const std::size_t name_start = at;
        while (at < tag.size() && tag[at] != '=' && !is_space(tag[at]) && tag[at] != '>' &&
               tag[at] != '/') {
            ++at;
        }
        const std::string_view attribute = tag.substr(name_start, at - name_start);
        const std::size_t quote = tag.find_first_of("\"'", at);
        if (attribute.empty() || quote == std::string_view::npos) {
            break;
        }
        const std::size_t close = tag.find(tag[quote], quote + 1);
        if (close == std::string_view::npos) {
            break;
        }
        if (attribute == name) {
            return {quote + 1, close};
        }
        at = close + 1;
    }
    return {0, 0};
}

// What the parser has found so far in one part.
class Part_Reader {
public:
    explicit Part_Reader(std::string_view part) : part_(part) {}

    // The cuts that take the prefix off every stored formula's calls, in order; false when
    // the part stays as it is (no well-formed XML, a document type declared).
    bool Read(std::vector<Cut>* cuts) {
        XML_Parser parser = XML_ParserCreate(nullptr);
        if (parser == nullptr) {
            return false;
        }
        parser_ = parser;
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, Started, Ended);
        XML_SetCharacterDataHandler(parser, Characters);
        XML_SetCommentHandler(parser, Comment);
        XML_SetProcessingInstructionHandler(parser, Instruction);
        XML_SetStartCdataSectionHandler(parser, Cdata);
        XML_SetStartDoctypeDeclHandler(parser, Doctype);
        // One call for the whole part (in pieces only beyond what a call takes), so that the
        // parser reads every byte once, however long an unfinished tag runs.
        bool well_formed = true;
        std::size_t fed = 0;
        do {
            const std::size_t piece = std::min<std::size_t>(part_.size() - fed, INT_MAX / 2);
            const bool last = fed + piece == part_.size();
            well_formed = XML_Parse(parser, part_.data() + fed, static_cast<int>(piece),
                                    last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK;
            fed += piece;
        } while (well_formed && fed < part_.size());
        XML_ParserFree(parser);
        if (!well_formed || refused_) {
            return false;
        }
        *cuts = std::move(cuts_);
        return true;
    }

private:
    std::size_t Event_Start() const {
        return static_cast<std::size_t>(XML_GetCurrentByteIndex(parser_));
    }
    std::size_t Event_End() const {
        return Event_Start() + static_cast<std::size_t>(XML_GetCurrentByteCount(parser_));
    }

    // The cuts of one formula whose stored bytes begin at begin, given the text the parser
    // read there.
    void Cut_Prefixes(std::size_t begin, std::size_t end, std::string_view parsed) {
        std::string text;
        std::vector<std::size_t> at;
        if (end < begin || !Read_Stored(part_.substr(begin, end - begin), &text, &at) ||
            text != parsed) {
            return;
        }
        for (const Formula_Call& call : Calls_In(text)) {
            if (call.has_add_in_prefix) {
                cuts_.emplace_back(begin + at[call.start],
                                   begin + at[call.start + ADD_IN_PREFIX.size()]);
            }
        }
    }

    void On_Start(std::string_view element, const XML_Char** attributes) {
        ++depth_;
        formula_depth_ = 0;  // markup inside a formula leaves that formula as stored
        if (Holds_Formula(element)) {
            formula_depth_ = depth_;
            formula_begin_ = Event_End();
            formula_text_.clear();
        } else if (Local_Name(element) == "cfvo") {
            Cut_Value(attributes);
        }
    }

    // A conditional format's threshold (<cfvo type="formula" val="…"/>) holds its formula in
    // an attribute.
    void Cut_Value(const XML_Char** attributes) {
        for (; attributes[0] != nullptr; attributes += 2) {
            if (std::string_view(attributes[0]) == "val") {
                const std::size_t tag = Event_Start();
                const auto [begin, end] =
                    Attribute_Value(part_.substr(tag, Event_End() - tag), "val");
                if (end > begin) {
                    Cut_Prefixes(tag + begin, tag + end, attributes[1]);
                }
            }
        }
    }

    void On_End() {
        if (formula_depth_ == depth_) {
            Cut_Prefixes(formula_begin_, Event_Start(), formula_text_);
            formula_depth_ = 0;
        }
        --depth_;
    }

    static Part_Reader& Of(void* data) { return *static_cast<Part_Reader*>(data); }
    static void XMLCALL Started(void* data, const XML_Char* element, const XML_Char** attributes) {
        Of(data).On_Start(element, attributes);
    }
    static void XMLCALL Ended(void* data, const XML_Char*) { Of(data).On_End(); }
    static void XMLCALL Characters(void* data, const XML_Char* text, int length) {
        Part_Reader& reader = Of(data);
        if (reader.formula_depth_ == reader.depth_) {
            reader.formula_text_.append(text, static_cast<std::size_t>(length));
        }
    }
    static void XMLCALL Comment(void* data, const XML_Char*) { Of(data).formula_depth_ = 0; }
    static void XMLCALL Instruction(void* data, const XML_Char*, const XML_Char*) {
        Of(data).formula_depth_ = 0;
    }
    static void XMLCALL Cdata(void* data) { Of(data).formula_depth_ = 0; }
    // A part Calc stores declares no document type; one that does may define entities whose
    // text this would have to follow, so it stays as it is.
    static void XMLCALL Doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*,
                                int) {
        Part_Reader& reader = Of(data);
        reader.refused_ = true;
        XML_StopParser(reader.parser_, XML_FALSE);
    }

    std::string_view part_;
    XML_Parser parser_ = nullptr;
    std::size_t depth_ = 0;
    // The depth of the formula element whose text is being read; 0 when none is.
    std::size_t formula_depth_ = 0;
    std::size_t formula_begin_ = 0;
    std::string formula_text_;
    std::vector<Cut> cuts_;
    bool refused_ = false;
};

}  // namespace

std::string Typed_Names_In_Part(std::string_view part) {
    std::vector<Cut> cuts;
    if (!Part_Reader(part).Read(&cuts) || cuts.empty()) {
        return std::string(part);
    }
    std::sort(cuts.begin(), cuts.end());
    std::string typed;
    typed.reserve(part.size());
    std::size_t copied = 0;
    for (const Cut& cut : cuts) {
        typed.append(part.substr(copied, cut.first - copied));
        copied = cut.second;
    }
    typed.append(part.substr(copied));
    return typed;
}

}  // namespace cellkits::calc
