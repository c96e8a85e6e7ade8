// The worksheet functions' calls in a part of an .xlsx or .xlsm as Calc stores it, under the
// names a user types (stored_formulas.cpp).
#ifndef CELLKITS_CALC_STORED_FORMULAS_H
#define CELLKITS_CALC_STORED_FORMULAS_H

#include <string>
#include <string_view>

namespace cellkits::calc {

// A part of an Office Open XML package (a worksheet or the workbook, as stored: XML) with each call
// of a worksheet function in a formula under the name a user types:
// "CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(A1,B1)" becomes "CKPOWER(A1,B1)". The formulas are those of
// cells (<f>), defined names (<definedName>), conditional formats (<formula>, the values of
// <cfvo>, <xm:f>) and validations (<formula1>, <formula2>). Only the prefixes are taken out:
// every other byte stays as Calc stored it. A part that is no well-formed XML, or declares a
// document type, stays as it is.
std::string Typed_Names_In_Part(std::string_view part);

}  // namespace cellkits::calc

#endif
