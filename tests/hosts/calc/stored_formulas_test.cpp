// The rewriting of a saved .xlsx's parts: which calls of the worksheet functions lose the
// add-in's prefix and which text stays as Calc stored it (quoted texts, other elements, names
// that are no call of a listed function).

#include <string>

#include <gtest/gtest.h>

#include "stored_formulas.h"

namespace {

using cellkits::calc::Typed_Names_In_Part;

// One row: a label for failure messages, the text handed to the rewriter and the text expected
// back. Where the two texts are equal, the row demands that nothing changes.
struct Stored_Case {
    const char* what;
    // A fragment is enough, since the rows have no XML declaration and often no single root
    // element.
    const char* stored;
    const char* typed;
};

// Rows pair a call that must change with look-alikes that must not, so both a missed call and an
// over-eager replacement show up. In the nested row, CKPOWER and the CKMEAN inside its arguments
// each lose the prefix, and the <v> between the two formulas stays. Quotes count whether written
// plainly or as &quot;, and a doubled quote does not end a text: in "a""...CKPOWER(" the whole
// stretch is one quoted text. In the last row the call is complete but </f> never comes, so the
// formula stays as stored.
const Stored_Case STORED_CASES[] = {
    {"a cell's call", "<c r=\"C1\"><f aca=\"false\">CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(A1,B1)</f>",
     "<c r=\"C1\"><f aca=\"false\">CKPOWER(A1,B1)</f>"},
    {"an array formula, a name that starts like a shorter one",
     "<f t=\"array\" ref=\"E1:G3\">CELLKITS.WORKSHEETFUNCTIONS.CKSOLVE_MATRIX(A1:D3)</f>",
     "<f t=\"array\" ref=\"E1:G3\">CKSOLVE_MATRIX(A1:D3)</f>"},
    {"nested calls and several formulas",
     "<f>CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(CELLKITS.WORKSHEETFUNCTIONS.CKMEAN(A1:A3),2)</f>"
     "<v>1</v><f>1+CELLKITS.WORKSHEETFUNCTIONS.CKPAYMENT(1,0.1,2)</f>",
     "<f>CKPOWER(CKMEAN(A1:A3),2)</f><v>1</v><f>1+CKPAYMENT(1,0.1,2)</f>"},
    {"a defined name",
     "<definedNames><definedName function=\"false\" name=\"p\">"
     "CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(Sheet1!$A$1,2)</definedName></definedNames>",
     "<definedNames><definedName function=\"false\" name=\"p\">"
     "CKPOWER(Sheet1!$A$1,2)</definedName></definedNames>"},
    {"a quoted text, escaped, then a call",
     "<f>&quot;CELLKITS.WORKSHEETFUNCTIONS.CKSOLVE(&quot;&amp;"
     "CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(A1,B1)</f>",
     "<f>&quot;CELLKITS.WORKSHEETFUNCTIONS.CKSOLVE(&quot;&amp;CKPOWER(A1,B1)</f>"},
    {"a quoted text with a doubled quote, and a plain quote",
     "<f>\"a\"\"CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(\"&amp;"
     "&quot;CELLKITS.WORKSHEETFUNCTIONS.CKMEAN(&quot;</f>",
     "<f>\"a\"\"CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(\"&amp;"
     "&quot;CELLKITS.WORKSHEETFUNCTIONS.CKMEAN(&quot;</f>"},
    {"a sheet name in quotes",
     "<f>'CELLKITS.WORKSHEETFUNCTIONS.CKMEAN(x'!A1+CELLKITS.WORKSHEETFUNCTIONS.CKMEAN(B1:B2)</f>",
     "<f>'CELLKITS.WORKSHEETFUNCTIONS.CKMEAN(x'!A1+CKMEAN(B1:B2)</f>"},
    {"no listed function, no call, another prefix, another case",
     "<f>CELLKITS.WORKSHEETFUNCTIONS.CKNOTHING(1)+CELLKITS.WORKSHEETFUNCTIONS.CKPOWER+"
     "XCELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)+cellkits.worksheetfunctions.CKPOWER(1,2)</f>",
     "<f>CELLKITS.WORKSHEETFUNCTIONS.CKNOTHING(1)+CELLKITS.WORKSHEETFUNCTIONS.CKPOWER+"
     "XCELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)+cellkits.worksheetfunctions.CKPOWER(1,2)</f>"},
    {"other elements: a result, an element named like f, a formula with no text",
     "<fileVersion appName=\"CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(\"/><f t=\"shared\" si=\"0\"/>"
     "<v>CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)</v><f>1</f>",
     "<fileVersion appName=\"CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(\"/><f t=\"shared\" si=\"0\"/>"
     "<v>CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)</v><f>1</f>"},
    {"an element whose name starts with f, holding text",
     "<fx>CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)</fx><f>1</f>",
     "<fx>CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)</fx><f>1</f>"},
    {"a formula cut off", "<f>CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)",
     "<f>CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)"},
};

// Each row is an independent call with its own input, so rows can be added or reordered freely.
TEST(Stored_Formulas, Calls_Are_Typed_And_Everything_Else_Stays) {
    for (const Stored_Case& entry : STORED_CASES) {
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the label
        // says which row failed. The std::string makes the comparison one of contents, not of
        // pointers.
        EXPECT_EQ(Typed_Names_In_Part(entry.stored), std::string(entry.typed)) << entry.what;
    }
}

}  // namespace
