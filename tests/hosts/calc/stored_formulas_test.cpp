// The rewriting of a saved .xlsx's parts: which calls of the worksheet functions lose the
// add-in's prefix and which text stays as Calc stored it (quoted texts, other elements, names
// that are no call of a listed function, markup a scanner of its own would misread).

#include <string>

#include <gtest/gtest.h>

#include "stored_formulas.h"

namespace {

using cellkits::calc::Typed_Names_In_Part;

// Each case is the content of a part's root element.
struct Stored_Case {
    // Printed only when the comparison fails. All entries run inside one test, so this text is
    // what tells a failing entry from the others.
    const char* what;
    // Holds siblings without a root, as In_Root adds one. It need not be well formed: the formula
    // that is cut off becomes a root whose end tag meets an open f, and such a part must come back
    // unchanged.
    const char* stored;
    // The expected bytes, markup included. Where it repeats the stored text, the entry proves that
    // nothing may be rewritten.
    const char* typed;
};

// A prefix goes only where a listed name and an opening parenthesis follow it, in formula text
// outside quotes. In the entry with &#34; two prefixes lie inside quoted stretches and stay, and
// the third, after the + sign, goes. In the last entry the prefix right after the two bytes of a
// letter beyond ASCII stays, since it continues a longer name, while the one after the line end
// goes. That literal is split after \xa9 because the C and E of the next word are hex digits and
// would be read into the escape.
const Stored_Case STORED_CASES[] = {
    {"a cell's call",
     "<c r=\"C1\"><f aca=\"false\">CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(A1,B1)</f></c>",
     "<c r=\"C1\"><f aca=\"false\">CKPOWER(A1,B1)</f></c>"},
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
    {"a '>' in an attribute of the formula",
     "<c><f a=\">\">CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)</f></c>",
     "<c><f a=\">\">CKPOWER(1,2)</f></c>"},
    {"an end tag with a space, then a cached text result",
     "<c t=\"str\"><f>CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)</f ><v>"
     "CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)</v></c><c><f>1</f></c>",
     "<c t=\"str\"><f>CKPOWER(1,2)</f ><v>"
     "CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)</v></c><c><f>1</f></c>"},
    {"a comment that holds a formula",
     "<c><!-- <f>CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)</f> --><f>1</f></c>",
     "<c><!-- <f>CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)</f> --><f>1</f></c>"},
    {"quotes as character references",
     "<f>&#34;CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(&#x22;&amp;&#39;CELLKITS.WORKSHEETFUNCTIONS."
     "CKMEAN(x&#39;!A1+CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)</f>",
     "<f>&#34;CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(&#x22;&amp;&#39;CELLKITS.WORKSHEETFUNCTIONS."
     "CKMEAN(x&#39;!A1+CKPOWER(1,2)</f>"},
    {"a sheet named a\"b, as Calc stores a reference to it",
     "<f>&apos;a&quot;b&apos;!B1+CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(2,3)</f>",
     "<f>&apos;a&quot;b&apos;!B1+CKPOWER(2,3)</f>"},
    {"an apostrophe escaping a character in a table reference",
     "<f>SUM(Table1[a'#b])+CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)+"
     "Table1[[#This Row],[a']CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(b]]</f>",
     "<f>SUM(Table1[a'#b])+CKPOWER(1,2)+"
     "Table1[[#This Row],[a']CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(b]]</f>"},
    {"conditional formats and validations",
     "<cfRule type=\"expression\"><formula>CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(A1,2)&gt;30"
     "</formula></cfRule><colorScale><cfvo type=\"formula\" val=\"CELLKITS.WORKSHEETFUNCTIONS."
     "CKPOWER(2,0)\"></cfvo><cfvo type=\"max\" val=\"0\"/></colorScale><x14:cfvo type=\"formula\">"
     "<xm:f>CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(2,1)</xm:f></x14:cfvo><dataValidation "
     "type=\"decimal\"><formula1>CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(2,1)</formula1><formula2>"
     "CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(2,5)</formula2></dataValidation>",
     "<cfRule type=\"expression\"><formula>CKPOWER(A1,2)&gt;30"
     "</formula></cfRule><colorScale><cfvo type=\"formula\" val=\""
     "CKPOWER(2,0)\"></cfvo><cfvo type=\"max\" val=\"0\"/></colorScale><x14:cfvo type=\"formula\">"
     "<xm:f>CKPOWER(2,1)</xm:f></x14:cfvo><dataValidation "
     "type=\"decimal\"><formula1>CKPOWER(2,1)</formula1><formula2>"
     "CKPOWER(2,5)</formula2></dataValidation>"},
    {"other attributes, a value in single quotes, markup inside a formula",
     "<cfRule rank=\"CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)\"><cfvo a='x' val='"
     "CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)'/><f>CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)"
     "<b/></f><f><![CDATA[CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)]]></f></cfRule>",
     "<cfRule rank=\"CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)\"><cfvo a='x' val='"
     "CKPOWER(1,2)'/><f>CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)"
     "<b/></f><f><![CDATA[CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)]]></f></cfRule>"},
    {"a line end Calc does not write, which the parser reads as another",
     "<f>CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,\r\n2)</f>",
     "<f>CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,\r\n2)</f>"},
    {"a line end and a name beyond ASCII in a formula",
     "<f>\xc3\xa9"
     "CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)+\n"
     "CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)</f>",
     "<f>\xc3\xa9"
     "CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)+\nCKPOWER(1,2)</f>"},
};

// Gives a fragment the single root element XML asks for, so several siblings can stand side by
// side: "<f>1</f>" becomes "<w><f>1</f></w>". Both the input and the expected text pass through
// here, so the wrapper itself must also come back untouched. The content is made a std::string
// first, as two character pointers cannot be added.
std::string In_Root(const char* content) { return "<w>" + std::string(content) + "</w>"; }

// A whole worksheet as Calc stores it: the declaration, namespaces and every byte around the
// formulas stay.
constexpr char STORED_SHEET[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\""
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\" "
    "customFormat=\"false\"><c r=\"B1\" s=\"0\" t=\"n\"><f aca=\"false\">"
    "CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(A1,2)</f><v>25</v></c></row></sheetData>"
    "<headerFooter><oddHeader>&amp;C&amp;&quot;Times New Roman,Regular&quot;&amp;12&amp;A"
    "</oddHeader></headerFooter></worksheet>";

// Runs the small fragments first and then one complete worksheet, comparing whole strings, so a
// change to a single byte outside the removed prefixes fails the test.
TEST(StoredFormulas, CallsAreTypedAndEverythingElseStays) {
    for (const Stored_Case& entry : STORED_CASES) {
        // An expectation rather than an assertion, so one failing entry does not hide the results
        // of those after it.
        EXPECT_EQ(Typed_Names_In_Part(In_Root(entry.stored)), In_Root(entry.typed)) << entry.what;
    }
    // The expected sheet is cut from the stored one instead of being written out again, so the two
    // can differ only by the erased prefix.
    std::string typed = STORED_SHEET;
    // The prefix is 28 characters long: 8 and a dot, then 18 and a dot. The sheet holds it once,
    // so erasing the first find is enough. If the sheet no longer held it, find would give npos
    // and erase would throw.
    typed.erase(typed.find("CELLKITS.WORKSHEETFUNCTIONS."), 28);
    EXPECT_EQ(Typed_Names_In_Part(STORED_SHEET), typed);
}

// Malformed parts stay as they are, and are read once: ten million bytes of start tags that
// never end, and of an attribute that never closes. So does a part that declares a document
// type, whose entities might hold a prefix.
TEST(StoredFormulas, MalformedPartsStayAsTheyAre) {
    // A real root comes first, so the trouble starts in the tags inside it.
    std::string unended = "<w>";
    // Each turn adds three bytes, so the loop stops at 10000002 bytes with 3333333 opened tags. A
    // scanner that searched from each of them to the end for a '>' would need time growing with
    // the square of the size. No time is measured here; such a scanner would show as a test that
    // hardly ends.
    while (unended.size() < 10'000'000) {
        unended += "<f ";
    }
    EXPECT_EQ(Typed_Names_In_Part(unended), unended);
    // The quote after a= has no partner, so the ten million letters all belong to one attribute
    // value and the tag is never complete.
    const std::string unclosed = "<w><f a=\"" + std::string(10'000'000, 'x');
    EXPECT_EQ(Typed_Names_In_Part(unclosed), unclosed);
    // In turn: no content, a root left open, an end tag of another name, a second root, an
    // undefined entity and a document type. Several hold a call that would be rewritten in a good
    // part, so an error found late must still undo or prevent the earlier change. The last part is
    // well formed, yet its second formula, which uses no entity, has to stay as well.
    for (const char* broken :
         {"", "<w>", "<f>CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)</g>",
          "<w><f>CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)</f></w><w/>",
          "<w><f>CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)&bogus;</f></w>",
          "<!DOCTYPE w [<!ENTITY p \"CELLKITS.WORKSHEETFUNCTIONS.\">]><w><f>&p;CKPOWER(1,2)</f>"
          "<f>CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(1,2)</f></w>"}) {
        // The list has no descriptions, so the part itself is printed on a failure.
        EXPECT_EQ(Typed_Names_In_Part(broken), std::string(broken)) << broken;
    }
}

}  // namespace
