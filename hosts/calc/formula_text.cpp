// The rules of a formula's text shared by the mending of workbooks from Excel and the rewriting
// of saved ones: one scanner of names, quotes and table references, one list of the filters of
// Excel's workbooks. Plain text (UTF-8), no office.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "formula_text.h"
#include "function_texts.h"

namespace cellkits::calc {

namespace {

// A character that belongs to a name: ASCII letters and digits, "_", ".", "\" and "?", which
// Excel allows in names, and every byte of a character beyond ASCII (a letter of another
// script makes another name as much as an ASCII one).
bool Is_Name_Byte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == '_' || byte == '.' || byte == '\\' ||
           byte == '?' || byte >= 0x80;
}

bool Equal_Ignoring_Ascii_Case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The worksheet function a whole name written before "(" calls, if any.
const Function_Text* Function_Named(std::string_view name, bool* has_add_in_prefix) {
    *has_add_in_prefix = name.substr(0, ADD_IN_PREFIX.size()) == ADD_IN_PREFIX;
    const std::string_view bare = *has_add_in_prefix ? name.substr(ADD_IN_PREFIX.size()) : name;
    for (const Function_Text& text : FUNCTION_TEXTS) {
        if (*has_add_in_prefix ? bare == text.name : Equal_Ignoring_Ascii_Case(bare, text.name)) {
            return &text;
        }
    }
    return nullptr;
}

// Where the text in quotes that opens at position ends: after its closing quote (a doubled
// quote is one quote inside the text), or at the end of a formula cut off.
std::size_t After_Quoted(std::string_view formula, std::size_t position) {
    const char quote = formula[position];
    std::size_t at = position + 1;
    while (at < formula.size()) {
        if (formula[at] != quote) {
            ++at;
        } else if (at + 1 < formula.size() && formula[at + 1] == quote) {
            at += 2;
        } else {
            return at + 1;
        }
    }
    return at;
}

// Where the table reference (or workbook index) in brackets that opens at position ends: after
// the bracket that closes it, nested brackets included; "'" escapes the character after it.
std::size_t After_Bracketed(std::string_view formula, std::size_t position) {
    std::size_t depth = 0;
    std::size_t at = position;
    while (at < formula.size()) {
        const char c = formula[at];
        if (c == '\'') {
            at += 2;
            continue;
        }
        if (c == '[') {
            ++depth;
        } else if (c == ']' && --depth == 0) {
            return at + 1;
        }
        ++at;
    }
    return formula.size();
}

std::string With_Calls_Replaced(std::string_view formula, bool with_add_in_prefix) {
    std::string result;
    result.reserve(formula.size());
    std::size_t copied = 0;
    for (const Formula_Call& call : Calls_In(formula)) {
        if (call.has_add_in_prefix != with_add_in_prefix) {
            continue;
        }
        result.append(formula.substr(copied, call.start - copied));
        result.append(call.function->name);
        copied = call.start + call.length;
    }
    result.append(formula.substr(copied));
    return result;
}

}  // namespace

std::vector<Formula_Call> Calls_In(std::string_view formula) {
    std::vector<Formula_Call> calls;
    std::size_t at = 0;
    while (at < formula.size()) {
        const char c = formula[at];
        if (c == '"' || c == '\'') {
            at = After_Quoted(formula, at);
        } else if (c == '[') {
            at = After_Bracketed(formula, at);
        } else if (Is_Name_Byte(c)) {
            const std::size_t start = at;
            while (at < formula.size() && Is_Name_Byte(formula[at])) {
                ++at;
            }
            bool has_add_in_prefix = false;
            const Function_Text* function =
                at < formula.size() && formula[at] == '('
                    ? Function_Named(formula.substr(start, at - start), &has_add_in_prefix)
                    : nullptr;
            if (function != nullptr) {
                calls.push_back({start, at - start, has_add_in_prefix, function});
            }
        } else {
            ++at;
        }
    }
    return calls;
}

std::string Typed_Names(std::string_view formula) { return With_Calls_Replaced(formula, false); }

std::string Without_Add_In_Prefix(std::string_view formula) {
    return With_Calls_Replaced(formula, true);
}

bool Is_Excel_Workbook_Filter(std::string_view filter) {
    // "Calc MS Excel 2007 XML", "… VBA XML", "… XML Template", "… Binary"; "Calc Office Open
    // XML", "… Template".
    return filter.find("Excel 2007") != std::string_view::npos ||
           filter.find("Office Open XML") != std::string_view::npos;
}

}  // namespace cellkits::calc
