// The rules of a formula's text that both directions share: which names are calls of the
// worksheet functions (and are mended when a workbook from Excel opens), which are other names
// that only contain one, what quotes and table references hide, and which filters are Excel's.

#include <string>

#include <gtest/gtest.h>

#include "formula_text.h"

namespace {

using cellkits::calc::Is_Excel_Workbook_Filter;
using cellkits::calc::Typed_Names;
using cellkits::calc::Without_Add_In_Prefix;

struct Text_Case {
    const char* what;
    const char* formula;
    const char* typed;
};

// Formulas as Calc hands them out when it has not resolved a name Excel stored.
const Text_Case OPENED_CASES[] = {
    {"calls in any case, nested", "=ckpower(cksolve_matrix(A1:D3);Ckmean(B1:B2))",
     "=CKPOWER(CKSOLVE_MATRIX(A1:D3);CKMEAN(B1:B2))"},
    {"names that only contain a listed name",
     "=xckpower(2;3)+my_ckmean(5)+XCKPOWER(2;3)+ckpower.x(1)+a\\ckmean(1)+\xc3\xa9"
     "ckpower(1)+ckmean2(1)",
     "=xckpower(2;3)+my_ckmean(5)+XCKPOWER(2;3)+ckpower.x(1)+a\\ckmean(1)+\xc3\xa9"
     "ckpower(1)+ckmean2(1)"},
    {"a name and no call", "=ckpower+ckpower (1;2)+ckmean", "=ckpower+ckpower (1;2)+ckmean"},
    {"calls Calc has resolved", "=CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1;2)+ckmean(1)",
     "=CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1;2)+CKMEAN(1)"},
    {"texts, doubled quotes, sheet names",
     "=\"ckpower(\"&\"a\"\"ckmean(\"&'ckmean(x''y'.A1+ckpower(1;2)",
     "=\"ckpower(\"&\"a\"\"ckmean(\"&'ckmean(x''y'.A1+CKPOWER(1;2)"},
    {"a sheet named a\"b", "='a\"b'.B1+ckpower(2;3)", "='a\"b'.B1+CKPOWER(2;3)"},
    {"table references, an apostrophe escaping a bracket or itself",
     "=SUM(Table1[a'#b])+ckpower(1;2)+Table1[[#This Row];[a']ckpower(b]]+Table1[x'']+ckmean(1)",
     "=SUM(Table1[a'#b])+CKPOWER(1;2)+Table1[[#This Row];[a']ckpower(b]]+Table1[x'']+CKMEAN(1)"},
    {"a workbook index in brackets, a text cut off", "=[1]Sheet1!A1+ckmean(1)&\"ckpower(",
     "=[1]Sheet1!A1+CKMEAN(1)&\"ckpower("},
};

TEST(FormulaText, OpenedCallsAreTypedAndOtherNamesStay) {
    for (const Text_Case& entry : OPENED_CASES) {
        EXPECT_EQ(Typed_Names(entry.formula), std::string(entry.typed)) << entry.what;
    }
}

// Formulas as Calc stores them: the same rules, with the add-in's prefix exactly as Calc writes
// it.
TEST(FormulaText, StoredCallsLoseTheAddInPrefixOnly) {
    EXPECT_EQ(
        Without_Add_In_Prefix("CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(CELLKITS.WORKSHEETFUNCTIONS."
                              "CKMEAN(A1:A3),2)+ckpower(1,2)"),
        "CKPOWER(CKMEAN(A1:A3),2)+ckpower(1,2)");
    const std::string untouched =
        "'CELLKITS.WORKSHEETFUNCTIONS.CKMEAN(x'!A1&\"CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(\"&"
        "cellkits.worksheetfunctions.CKPOWER(1,2)+CELLKITS.WORKSHEETFUNCTIONS.ckpower(1,2)+"
        "XCELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)+CELLKITS.WORKSHEETFUNCTIONS.CKNOTHING(1)";
    EXPECT_EQ(Without_Add_In_Prefix(untouched), untouched);
}

// One rule for which workbooks carry Excel's names, opened or saved.
TEST(FormulaText, ExcelWorkbooksAreTheOfficeOpenXmlAndBinaryFilters) {
    for (const char* excel :
         {"Calc MS Excel 2007 XML", "Calc MS Excel 2007 VBA XML", "Calc MS Excel 2007 XML Template",
          "Calc Office Open XML", "Calc Office Open XML Template", "Calc MS Excel 2007 Binary"}) {
        EXPECT_TRUE(Is_Excel_Workbook_Filter(excel)) << excel;
    }
    for (const char* other : {"MS Excel 97", "calc8", "Text - txt - csv (StarCalc)", ""}) {
        EXPECT_FALSE(Is_Excel_Workbook_Filter(other)) << other;
    }
}

}  // namespace
