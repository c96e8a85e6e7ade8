// The rules of a formula's text that the Calc extension applies in both directions
// (formula_text.cpp): which names in a formula are calls of the worksheet functions, which
// parts of it are quoted texts, sheet names and table references that no rule looks into, and
// which workbooks carry Excel's names. No office needed: the mending on opening
// (workbook_names.cpp) and the rewriting of saved parts (stored_formulas.cpp) share it.
#ifndef CELLKITS_CALC_FORMULA_TEXT_H
#define CELLKITS_CALC_FORMULA_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "function_texts.h"

namespace cellkits::calc {

// The name Calc gives a call of the add-in's functions in front of the name a user types:
// CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(…).
inline constexpr std::string_view ADD_IN_PREFIX = "CELLKITS.WORKSHEETFUNCTIONS.";

// One call of a worksheet function in a formula (UTF-8): the whole name written before its
// "(" starts at start and is length bytes long; it is the function's name in some case, or
// the add-in's prefix (exactly as Calc writes it) followed by the function's name exactly.
struct Formula_Call {
    std::size_t start;
    std::size_t length;
    bool has_add_in_prefix;
    const Function_Text* function;
};

// Every call of a worksheet function in a formula, left to right. A name is a call only when
// it is a whole name (no letter, digit, "_", ".", "\", "?" or other character before or in it
// makes it another name: xckpower(…), my_ckmean(…)) directly followed by "(". Nothing inside a
// text in double quotes, a sheet or file name in single quotes or a table reference in
// brackets is a call (a doubled quote stays inside its quotes; inside brackets "'" escapes the
// character after it, as Excel writes Table1[a'#b] or Table1[a']b]).
std::vector<Formula_Call> Calls_In(std::string_view formula);

// The formula with each call of a worksheet function that carries no prefix under the name a
// user types: "=cksolve(A1:D3)" becomes "=CKSOLVE(A1:D3)". Calc resolves these to the add-in.
std::string Typed_Names(std::string_view formula);

// The formula with the add-in's prefix taken off each call: "CELLKITS.WORKSHEETFUNCTIONS.
// CKPOWER(A1,B1)" becomes "CKPOWER(A1,B1)", the way Excel stores a call of the VBA module.
std::string Without_Add_In_Prefix(std::string_view formula);

// Whether Calc opens and stores a workbook of this filter with Excel's names of the functions:
// the Office Open XML workbooks (.xlsx, .xlsm, their templates) and the Excel binary workbook
// (.xlsb), which Calc opens but does not write.
bool Is_Excel_Workbook_Filter(std::string_view filter);

}  // namespace cellkits::calc

#endif
