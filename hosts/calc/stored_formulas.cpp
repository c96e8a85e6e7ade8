// The worksheet functions' calls in the parts of an Office Open XML package as Calc stores them,
// rewritten under the names a user types: text only, no office needed, so that the rewriting
// is tested on its own (the component rewrites saved workbooks with it, saved_workbooks.cpp).

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "function_texts.h"
#include "stored_formulas.h"

namespace cellkits::calc {

namespace {

constexpr std::string_view ADD_IN_PREFIX = "CELLKITS.WORKSHEETFUNCTIONS.";

bool Is_Name_Byte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.';
}

// A worksheet function's name, as Calc stores it, followed by "(" at position.
bool Is_Call_At(std::string_view formula, std::size_t position) {
    for (const Function_Text& text : FUNCTION_TEXTS) {
        const std::string_view name = text.name;
        if (formula.substr(position, name.size()) == name &&
            position + name.size() < formula.size() && formula[position + name.size()] == '(') {
            return true;
        }
    }
    return false;
}

// The add-in's own name of a worksheet function starts at position.
bool Is_Add_In_Call_At(std::string_view formula, std::size_t position) {
    return (position == 0 || !Is_Name_Byte(formula[position - 1])) &&
           formula.substr(position, ADD_IN_PREFIX.size()) == ADD_IN_PREFIX &&
           Is_Call_At(formula, position + ADD_IN_PREFIX.size());
}

// The quote that opens or closes a text (") or a sheet name (') at position in a formula as
// the XML stores it, escaped or not, and its length; no quote is 0.
std::pair<char, std::size_t> Quote_At(std::string_view formula, std::size_t position) {
    for (const auto& [quote, stored] : {std::pair<char, std::string_view>{'"', "&quot;"},
                                        {'"', "\""},
                                        {'\'', "&apos;"},
                                        {'\'', "'"}}) {
        if (formula.substr(position, stored.size()) == stored) {
            return {quote, stored.size()};
        }
    }
    return {0, 1};
}

// A formula as the XML stores it, each call under the typed name. Inside a quoted text or
// sheet name nothing changes (a doubled quote closes and reopens it, which changes nothing).
std::string Typed_Formula(std::string_view formula) {
    std::string typed;
    typed.reserve(formula.size());
    char open_quote = 0;
    std::size_t position = 0;
    while (position < formula.size()) {
        if (open_quote == 0 && Is_Add_In_Call_At(formula, position)) {
            position += ADD_IN_PREFIX.size();
            continue;
        }
        const auto [quote, length] = Quote_At(formula, position);
        if (quote != 0 && (open_quote == 0 || open_quote == quote)) {
            open_quote = open_quote == 0 ? quote : 0;
        }
        typed.append(formula.substr(position, length));
        position += length;
    }
    return typed;
}

// The part with the text of every element named tag (<tag …>text</tag>) as a typed formula.
std::string Typed_Elements(std::string_view part, std::string_view tag) {
    const std::string opening = "<" + std::string(tag);
    const std::string closing = "</" + std::string(tag) + ">";
    std::string typed;
    typed.reserve(part.size());
    std::size_t copied = 0;
    for (std::size_t start = part.find(opening); start != std::string_view::npos;
         start = part.find(opening, start + 1)) {
        const std::size_t after_name = start + opening.size();
        if (after_name >= part.size() || std::strchr("> \t\r\n", part[after_name]) == nullptr) {
            continue;  // another element whose name starts the same: <fileVersion …>
        }
        const std::size_t text_start = part.find('>', after_name);
        if (text_start == std::string_view::npos || part[text_start - 1] == '/') {
            continue;  // no text: <f t="shared" si="0"/>
        }
        const std::size_t text_end = part.find(closing, text_start);
        if (text_end == std::string_view::npos) {
            break;
        }
        typed.append(part.substr(copied, text_start + 1 - copied));
        typed.append(Typed_Formula(part.substr(text_start + 1, text_end - text_start - 1)));
        copied = text_end;
        start = text_end;
    }
    typed.append(part.substr(copied));
    return typed;
}

}  // namespace

std::string Typed_Names_In_Part(std::string_view part) {
    return Typed_Elements(Typed_Elements(part, "f"), "definedName");
}

}  // namespace cellkits::calc
