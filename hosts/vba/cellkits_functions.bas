Attribute VB_Name = "cellkits_functions"
' cellkits worksheet functions: the cellkits routines called straight from cells.
'
' Each function reads each of its arguments once, builds the arrays the DLLs expect, calls one
' routine declared in module cellkits_library and hands back one value or one array; the
' arithmetic is the DLLs'. A range argument is first cut to its part within the sheet's used
' range, so that a whole column (H:H) or a range reaching far below the data costs what the
' used cells cost. The used range reaches as far as the sheet's longest column, so the rows
' and columns at the end of that part that are wholly empty are dropped next: H:H beside a
' longer column G is H's filled cells. A range with no filled cell is empty, which no function
' takes; empty cells before its last filled row or column stay, and are no numbers.
'
' All the arguments are read before any is checked. The first error value among them, taking
' the arguments from left to right and each one's cells row by row, is the result (#N/A in gives
' #N/A out, in every cell of an array result), whatever their shapes. Then each must have the
' function's shape (one cell; one row or column; a block; R rows and R + 1 columns), or the
' result is #VALUE!. Then series of unequal length, a cell that is not a number (text, empty,
' TRUE or FALSE), or one that is not whole or not in the 32-bit range where a whole number is
' asked for, gives #VALUE!; a whole period count below 1, or above the 32-bit range (CKPAYMENT)
' or what a sheet can show (CKSCHEDULE), gives #NUM!: it lies outside the function's domain. A
' result element that is a NaN or an infinity shows #NUM!. A DLL that cannot be loaded gives
' #VALUE! (Cellkits_Register reports why).
'
' A range argument may also be an array (an array constant, or another function's result); a
' one-dimensional array counts as one row.
'
' CKPAYMENT, CKPOWER and the enthalpies compute one number from one value each, and spread over
' ranges and arrays given for those values, as Excel's own functions do: each range is read
' whole (its shape is the result's), with one Value2 access, and each cell of the result is the
' one-value call with the arguments' elements at its place, with that call's result or error,
' so a text, an empty cell or an error value spoils its own cell only. An argument of one row
' repeats down the rows and one of one column across the columns (a column against a row gives
' the grid); elsewhere the result is as long as the longest argument each way, and #N/A where a
' shorter one has no element. One cell each gives one value; anything larger one array (a
' spilled range in Excel 2021 and Microsoft 365, an array formula's cells before). A result of
' more than CK_MOST_CELLS cells is #NUM!.
'
' Run Cellkits_Register once, or from Workbook_Open, to describe the functions in the Insert
' Function dialog, category "cellkits".
Option Explicit

' The Insert Function dialog's category of these functions.
Private Const CK_CATEGORY As String = "cellkits"

' The rows of a sheet: a schedule of more periods could never be shown, so it is refused before
' anything is allocated or computed.
Private Const CK_SHEET_ROWS As Long = 1048576

' The most periods CKPAYMENT takes: the count crosses into the DLL as a 32-bit integer, so a
' whole count above it is outside the function's domain.
Private Const CK_MOST_PERIODS As Double = 2147483647#

' The most cells one range argument may bring in: 16 sheet columns of values, 256 MB as the
' Variants Value2 makes of them. A used part larger than that is refused before it is read, and
' a spread function's result larger than that is not computed.
Private Const CK_MOST_CELLS As Long = 16777216

' The fluids of the enthalpy functions.
Private Enum Fluid
    WATER_LIQUID
    WATER_VAPOUR
    ETHANOL_LIQUID
    ETHANOL_VAPOUR
End Enum

' The shapes a function requires of an argument.
Private Enum Argument_Form
    ONE_CELL
    ONE_LINE            ' one row or one column
    ANY_BLOCK           ' R rows and C columns, R, C >= 1
    AUGMENTED_BLOCK     ' R rows and R + 1 columns
End Enum

' Where the values of an argument, once read, sit in the two-dimensional array that holds them.
Private Type Argument_Block
    row_count As Long
    column_count As Long
    first_row As Long
    first_column As Long
End Type

' What Cellkits_Register did: how many functions it described and, for those it could not, why,
' one reason per different error with the names it held back.
Private Type Registration_Report
    tried As Long
    described As Long
    reason_count As Long
    reasons() As String
    held_back() As String
End Type

' ---- Linear systems -----------------------------------------------------------------------

' The solution x of the R x (R + 1) system (coefficients, then the right-hand side): R x 1.
Public Function CKSOLVE(ByVal system As Variant) As Variant
    CKSOLVE = Solve_System(system, False)
End Function

' The reduced R x (R + 1) matrix of the system: the identity, then the solution column.
Public Function CKSOLVE_MATRIX(ByVal system As Variant) As Variant
    CKSOLVE_MATRIX = Solve_System(system, True)
End Function

' ---- Tables -------------------------------------------------------------------------------

' Each row's total, added left to right: R x 1. The table goes into an R x (C + 1) matrix whose
' last column receives the totals.
Public Function CKROW_TOTALS(ByVal table As Variant) As Variant
    Dim M() As Double
    Dim R As Long, C As Long
    Dim failure As Variant
    On Error GoTo cannot_compute
    If Not Matrix_In(table, ANY_BLOCK, 1, M, R, C, failure) Then
        CKROW_TOTALS = failure
        Exit Function
    End If
    Cellkits_Load
    Compute_ADD_Column_Matrix M(1, 1), R, C + 1
    CKROW_TOTALS = Matrix_Result(M, C + 1, C + 1)
    Exit Function
cannot_compute:
    CKROW_TOTALS = CVErr(xlErrValue)
End Function

' Each column's mean: 1 x C.
Public Function CKCOLUMN_MEANS(ByVal table As Variant) As Variant
    Dim M() As Double, avg() As Double
    Dim R As Long, C As Long
    Dim failure As Variant
    On Error GoTo cannot_compute
    If Not Matrix_In(table, ANY_BLOCK, 0, M, R, C, failure) Then
        CKCOLUMN_MEANS = failure
        Exit Function
    End If
    ReDim avg(0 To C - 1)
    Cellkits_Load
    Compute_AVG_Column_Matrix M(1, 1), R, C, avg(0)
    CKCOLUMN_MEANS = Series_Result(avg, True)
    Exit Function
cannot_compute:
    CKCOLUMN_MEANS = CVErr(xlErrValue)
End Function

' ---- Series -------------------------------------------------------------------------------

' The element-wise sums a + b, shaped as a.
Public Function CKADD(ByVal a As Variant, ByVal b As Variant) As Variant
    Dim x() As Double, y() As Double, sums() As Double
    Dim n As Long
    Dim by_row As Boolean
    Dim failure As Variant
    On Error GoTo cannot_compute
    If Not Two_Series_In(a, b, x, y, n, by_row, failure) Then
        CKADD = failure
        Exit Function
    End If
    ReDim sums(0 To n - 1)
    Cellkits_Load
    Calculate_Vector_Sum x(0), y(0), sums(0), n
    CKADD = Series_Result(sums, by_row)
    Exit Function
cannot_compute:
    CKADD = CVErr(xlErrValue)
End Function

' The mean of a series, added in order.
Public Function CKMEAN(ByVal x As Variant) As Variant
    Dim block As Argument_Block
    Dim values() As Double
    Dim failure As Variant
    On Error GoTo cannot_compute
    If Not Argument_In(x, block, ONE_LINE, failure) Then
        CKMEAN = failure
        Exit Function
    End If
    If Not Numbers_In(x, block, values) Then
        CKMEAN = CVErr(xlErrValue)
        Exit Function
    End If
    Cellkits_Load
    CKMEAN = Result_Cell(Calculate_Vector_Average(values(0), UBound(values) + 1))
    Exit Function
cannot_compute:
    CKMEAN = CVErr(xlErrValue)
End Function

' The element-wise sums a + b computed on the DLL's private copies, shaped as a.
Public Function CKSTAGED_SUM(ByVal a As Variant, ByVal b As Variant) As Variant
    Dim sums() As Double
    Dim mean As Double
    Dim by_row As Boolean
    Dim failure As Variant
    On Error GoTo cannot_compute
    If Not Staged_Sums(a, b, sums, mean, by_row, failure) Then
        CKSTAGED_SUM = failure
        Exit Function
    End If
    CKSTAGED_SUM = Series_Result(sums, by_row)
    Exit Function
cannot_compute:
    CKSTAGED_SUM = CVErr(xlErrValue)
End Function

' The mean of the element-wise sums a + b, as the staged routine returns it.
Public Function CKSTAGED_MEAN(ByVal a As Variant, ByVal b As Variant) As Variant
    Dim sums() As Double
    Dim mean As Double
    Dim by_row As Boolean
    Dim failure As Variant
    On Error GoTo cannot_compute
    If Not Staged_Sums(a, b, sums, mean, by_row, failure) Then
        CKSTAGED_MEAN = failure
        Exit Function
    End If
    CKSTAGED_MEAN = Result_Cell(mean)
    Exit Function
cannot_compute:
    CKSTAGED_MEAN = CVErr(xlErrValue)
End Function

' The element-wise sums k + x of whole numbers k and numbers x, shaped as k.
Public Function CKMIXED_SUM(ByVal k As Variant, ByVal x As Variant) As Variant
    Dim sums() As Double
    Dim mean As Double
    Dim by_row As Boolean
    Dim failure As Variant
    On Error GoTo cannot_compute
    If Not Mixed_Sums(k, x, sums, mean, by_row, failure) Then
        CKMIXED_SUM = failure
        Exit Function
    End If
    CKMIXED_SUM = Series_Result(sums, by_row)
    Exit Function
cannot_compute:
    CKMIXED_SUM = CVErr(xlErrValue)
End Function

' The mean of the element-wise sums k + x, as the mixed routine writes it.
Public Function CKMIXED_MEAN(ByVal k As Variant, ByVal x As Variant) As Variant
    Dim sums() As Double
    Dim mean As Double
    Dim by_row As Boolean
    Dim failure As Variant
    On Error GoTo cannot_compute
    If Not Mixed_Sums(k, x, sums, mean, by_row, failure) Then
        CKMIXED_MEAN = failure
        Exit Function
    End If
    CKMIXED_MEAN = Result_Cell(mean)
    Exit Function
cannot_compute:
    CKMIXED_MEAN = CVErr(xlErrValue)
End Function

' ---- Sinking fund -------------------------------------------------------------------------

' The payment per period that accumulates target in periods periods at rate per period, spread
' over ranges and arrays of those. Each test of an element's values leaves the error its cell
' shows in that cell when it fails.
Public Function CKPAYMENT(ByVal target As Variant, ByVal rate As Variant, _
                          ByVal periods As Variant) As Variant
    Dim FV As Double, i As Double
    Dim n As Long
    Dim arguments() As Variant, values() As Variant, result() As Variant
    Dim blocks() As Argument_Block
    Dim spread As Argument_Block
    Dim r As Long, c As Long
    Dim failure As Variant
    On Error GoTo cannot_compute
    arguments = Array(target, rate, periods)
    If Not Spread_In(arguments, blocks, spread, values, result, failure) Then
        CKPAYMENT = failure
        Exit Function
    End If
    Cellkits_Load
    For r = 1 To spread.row_count
        For c = 1 To spread.column_count
            If Not Elements_At(arguments, blocks, r, c, values, result(r, c)) Then
            ElseIf Not Number_Value(values(0), FV, result(r, c)) Then
            ElseIf Not Number_Value(values(1), i, result(r, c)) Then
            ElseIf Count_Value(values(2), CK_MOST_PERIODS, n, result(r, c)) Then
                result(r, c) = Result_Cell(Annuity_Amount(FV, i, n))
            End If
        Next c
    Next r
    CKPAYMENT = Spread_Result(result)
    Exit Function
cannot_compute:
    CKPAYMENT = CVErr(xlErrValue)
End Function

' The accumulation schedule, periods x 3: period m, the interest earned in period m and the
' balance at its end, for m = 1 To periods.
Public Function CKSCHEDULE(ByVal rate As Variant, ByVal periods As Variant, _
                           ByVal payment As Variant) As Variant
    Dim i As Double, P As Double
    Dim n As Long, m As Long
    Dim interest() As Double, total() As Double
    Dim result() As Variant
    Dim cell_values() As Variant
    Dim failure As Variant
    On Error GoTo cannot_compute
    cell_values = Array(rate, periods, payment)
    If Not Cells_In(cell_values, failure) Then GoTo refused
    If Not Number_Value(cell_values(0), i, failure) Then GoTo refused
    If Not Count_Value(cell_values(1), CK_SHEET_ROWS, n, failure) Then GoTo refused
    If Not Number_Value(cell_values(2), P, failure) Then GoTo refused
    ReDim interest(0 To n)
    ReDim total(0 To n)
    Cellkits_Load
    Annuity_Payout i, n, P, interest(0), total(0)
    ReDim result(1 To n, 1 To 3)
    For m = 1 To n
        result(m, 1) = m
        result(m, 2) = Result_Cell(interest(m))
        result(m, 3) = Result_Cell(total(m))
    Next m
    CKSCHEDULE = result
    Exit Function
refused:
    CKSCHEDULE = failure
    Exit Function
cannot_compute:
    CKSCHEDULE = CVErr(xlErrValue)
End Function

' ---- Enthalpy -----------------------------------------------------------------------------

' Molar enthalpy change of liquid water from 25 degrees C to T degrees C, in kJ/mol.
Public Function CKENTHALPY_WATER_LIQUID(ByVal T As Variant) As Variant
    CKENTHALPY_WATER_LIQUID = Enthalpy_Change(T, WATER_LIQUID)
End Function

' Molar enthalpy change of water vapour from 25 degrees C to T degrees C, in kJ/mol.
Public Function CKENTHALPY_WATER_VAPOUR(ByVal T As Variant) As Variant
    CKENTHALPY_WATER_VAPOUR = Enthalpy_Change(T, WATER_VAPOUR)
End Function

' Molar enthalpy change of liquid ethanol from 25 degrees C to T degrees C, in kJ/mol.
Public Function CKENTHALPY_ETHANOL_LIQUID(ByVal T As Variant) As Variant
    CKENTHALPY_ETHANOL_LIQUID = Enthalpy_Change(T, ETHANOL_LIQUID)
End Function

' Molar enthalpy change of ethanol vapour from 25 degrees C to T degrees C, in kJ/mol.
Public Function CKENTHALPY_ETHANOL_VAPOUR(ByVal T As Variant) As Variant
    CKENTHALPY_ETHANOL_VAPOUR = Enthalpy_Change(T, ETHANOL_VAPOUR)
End Function

' ---- Arithmetic ---------------------------------------------------------------------------

' x raised to the power y, spread over ranges and arrays of those.
Public Function CKPOWER(ByVal x As Variant, ByVal y As Variant) As Variant
    Dim x_value As Double, y_value As Double
    Dim arguments() As Variant, values() As Variant, result() As Variant
    Dim blocks() As Argument_Block
    Dim spread As Argument_Block
    Dim r As Long, c As Long
    Dim failure As Variant
    On Error GoTo cannot_compute
    arguments = Array(x, y)
    If Not Spread_In(arguments, blocks, spread, values, result, failure) Then
        CKPOWER = failure
        Exit Function
    End If
    Cellkits_Load
    For r = 1 To spread.row_count
        For c = 1 To spread.column_count
            If Not Elements_At(arguments, blocks, r, c, values, result(r, c)) Then
            ElseIf Not Number_Value(values(0), x_value, result(r, c)) Then
            ElseIf Number_Value(values(1), y_value, result(r, c)) Then
                result(r, c) = Result_Cell(calculate_exponential(x_value, y_value))
            End If
        Next c
    Next r
    CKPOWER = Spread_Result(result)
    Exit Function
cannot_compute:
    CKPOWER = CVErr(xlErrValue)
End Function

' ---- Insert Function dialog ---------------------------------------------------------------

' Describes every worksheet function, and its arguments, in the Insert Function dialog under
' category "cellkits", then loads the DLLs so that one that is missing or of the wrong bitness is
' reported now rather than as #VALUE! in the cells. Run it once from the macro list, or on every
' opening from the workbook's ThisWorkbook module:
'     Private Sub Workbook_Open()
'         Cellkits_Register
'     End Sub
' It always runs to the end: a description Excel refuses (error 1004 for a hidden workbook or an
' add-in, 423 or 438 on a host without MacroOptions) is noted and the next one tried, and the
' DLLs are loaded whatever happened before. When anything failed, one message at the end says
' how many functions were described, which were not and why, and whether the DLLs load. The
' descriptions are this module's own, set again at every opening, so a workbook that was saved
' before is left marked saved. Office 2007 and earlier have no argument descriptions; they get
' the function descriptions.
Public Sub Cellkits_Register()
    Dim report As Registration_Report
    Dim was_saved As Boolean
    was_saved = ThisWorkbook.Saved
    ' ---- generated: descriptions (hosts/vba/generate_lists.py) ----
    Describe "CKSOLVE", "Solves the linear system in an R " & ChrW(215) & " (R + 1) range " & _
        "(coefficients, then the right-hand side) by Gauss-Jordan elimination; returns the " & _
        "solution column.", Array("The augmented matrix: R rows, R + 1 columns."), report
    Describe "CKSOLVE_MATRIX", "Gauss-Jordan reduces an R " & ChrW(215) & " (R + 1) augmented " & _
        "matrix; returns the reduced matrix: the identity and the solution column.", _
        Array("The augmented matrix: R rows, R + 1 columns."), report
    Describe "CKROW_TOTALS", "The total of each row of a table, added left to right.", _
        Array("A range of numbers."), report
    Describe "CKCOLUMN_MEANS", "The mean of each column of a table.", _
        Array("A range of numbers."), report
    Describe "CKADD", "The element-wise sum of two series of equal length.", _
        Array("A row or column of numbers.", "A row or column of numbers, as many as a."), _
        report
    Describe "CKMEAN", "The mean of a series, added in order.", _
        Array("A row or column of numbers."), report
    Describe "CKSTAGED_SUM", "The element-wise sum of two series, computed on private copies.", _
        Array("A row or column of numbers.", "A row or column of numbers, as many as a."), _
        report
    Describe "CKSTAGED_MEAN", "The mean of the element-wise sum of two series.", _
        Array("A row or column of numbers.", "A row or column of numbers, as many as a."), _
        report
    Describe "CKMIXED_SUM", "A series of whole numbers plus a series of numbers, element by " & _
        "element.", Array("A row or column of whole numbers (32-bit).", _
        "A row or column of numbers, as many as k."), report
    Describe "CKMIXED_MEAN", "The mean of a series of whole numbers plus a series of numbers.", _
        Array("A row or column of whole numbers (32-bit).", _
        "A row or column of numbers, as many as k."), report
    Describe "CKPAYMENT", "The payment per period that accumulates a target value (sinking " & _
        "fund); over ranges or arrays, one payment for each element.", _
        Array("The value to reach.", "The interest rate per period, e.g. 0.01 for 1 %.", _
        "The number of periods, a whole number."), report
    Describe "CKSCHEDULE", "The accumulation schedule: period, interest earned and balance for " & _
        "each period.", Array("The interest rate per period.", _
        "The number of periods, a whole number of at least 1.", _
        "The payment made at the end of each period."), report
    Describe "CKENTHALPY_WATER_LIQUID", "Molar enthalpy change of liquid water from 25 " & _
        ChrW(176) & "C to T, in kJ/mol; over a range or array of temperatures, one for each.", _
        Array("The temperature in " & ChrW(176) & "C."), report
    Describe "CKENTHALPY_WATER_VAPOUR", "Molar enthalpy change of water vapour from 25 " & _
        ChrW(176) & "C to T, in kJ/mol; over a range or array of temperatures, one for each.", _
        Array("The temperature in " & ChrW(176) & "C."), report
    Describe "CKENTHALPY_ETHANOL_LIQUID", "Molar enthalpy change of liquid ethanol from 25 " & _
        ChrW(176) & "C to T, in kJ/mol; over a range or array of temperatures, one for each.", _
        Array("The temperature in " & ChrW(176) & "C."), report
    Describe "CKENTHALPY_ETHANOL_VAPOUR", "Molar enthalpy change of ethanol vapour from 25 " & _
        ChrW(176) & "C to T, in kJ/mol; over a range or array of temperatures, one for each.", _
        Array("The temperature in " & ChrW(176) & "C."), report
    Describe "CKPOWER", "x raised to the power y, correctly rounded; over ranges or arrays, " & _
        "element by element.", Array("The base.", "The exponent."), report
    ' ---- end of generated descriptions ----
    Report_Registration report, Load_Problem()
    If was_saved Then Mark_Saved
End Sub

' One function's entry in the Insert Function dialog, noted in report as described or, with
' Excel's reason, as not.
Private Sub Describe(ByVal function_name As String, ByVal summary As String, _
                     ByVal argument_texts As Variant, ByRef report As Registration_Report)
    report.tried = report.tried + 1
    On Error GoTo not_described
#If VBA7 Then
    Application.MacroOptions Macro:=function_name, Description:=summary, _
        Category:=CK_CATEGORY, ArgumentDescriptions:=argument_texts
#Else
    Application.MacroOptions Macro:=function_name, Description:=summary, Category:=CK_CATEGORY
#End If
    report.described = report.described + 1
    Exit Sub
not_described:
    Hold_Back report, function_name, "error " & Err.Number & ", " & Err.Description
End Sub

' Notes function_name as not described for reason, beside the others held back for the same one.
Private Sub Hold_Back(ByRef report As Registration_Report, ByVal function_name As String, _
                      ByVal reason As String)
    Dim k As Long
    For k = 1 To report.reason_count
        If report.reasons(k) = reason Then
            report.held_back(k) = report.held_back(k) & ", " & function_name
            Exit Sub
        End If
    Next k
    report.reason_count = report.reason_count + 1
    ReDim Preserve report.reasons(1 To report.reason_count)
    ReDim Preserve report.held_back(1 To report.reason_count)
    report.reasons(report.reason_count) = reason
    report.held_back(report.reason_count) = function_name
End Sub

' Why the DLLs cannot be loaded, or "" when they can.
Private Function Load_Problem() As String
    On Error GoTo not_loaded
    Cellkits_Load
    Exit Function
not_loaded:
    Load_Problem = Err.Description
End Function

' The one message of Cellkits_Register, shown only when something failed.
Private Sub Report_Registration(ByRef report As Registration_Report, _
                                ByVal load_problem As String)
    Dim message As String
    Dim k As Long
    If report.reason_count = 0 And Len(load_problem) = 0 Then Exit Sub
    message = "cellkits: " & report.described & " of " & report.tried & " worksheet functions " & _
        "described in the Insert Function dialog, category " & CK_CATEGORY & "."
    For k = 1 To report.reason_count
        message = message & vbLf & vbLf & "Not described (" & report.reasons(k) & "): " & _
            report.held_back(k) & "."
    Next k
    If Len(load_problem) = 0 Then
        message = message & vbLf & vbLf & "The DLLs load from " & Cellkits_Folder() & "."
    Else
        message = message & vbLf & vbLf & load_problem & vbLf & vbLf & _
            "Until then the cellkits functions show #VALUE!."
    End If
    MsgBox message, vbExclamation, "cellkits"
End Sub

' Marks the workbook saved again, as it was before its descriptions were set anew.
Private Sub Mark_Saved()
    On Error GoTo not_marked
    ThisWorkbook.Saved = True
not_marked:
End Sub

' ---- Moving values in and out -------------------------------------------------------------

' CKSOLVE and CKSOLVE_MATRIX: the R x (R + 1) system reduced by GJ_Elimination_Pivoted, which
' takes the largest element of each column as its pivot (with 1E-20 1 1 / 1 1 2 the textbook
' order of GJ_Elimination_Main gives 0, 1; this gives 1, 1); the solution column, or with
' whole_matrix the whole block.
Private Function Solve_System(ByRef system As Variant, ByVal whole_matrix As Boolean) As Variant
    Dim M() As Double
    Dim R As Long, C As Long
    Dim failure As Variant
    On Error GoTo cannot_compute
    If Not Matrix_In(system, AUGMENTED_BLOCK, 0, M, R, C, failure) Then
        Solve_System = failure
        Exit Function
    End If
    Cellkits_Load
    GJ_Elimination_Pivoted M(1, 1), R, C
    If whole_matrix Then
        Solve_System = Matrix_Result(M, 1, C)
    Else
        Solve_System = Matrix_Result(M, C, C)
    End If
    Exit Function
cannot_compute:
    Solve_System = CVErr(xlErrValue)
End Function

' The four enthalpy functions, spread over ranges and arrays of temperatures.
Private Function Enthalpy_Change(ByRef T As Variant, ByVal which As Fluid) As Variant
    Dim temperature As Double
    Dim arguments() As Variant, values() As Variant, result() As Variant
    Dim blocks() As Argument_Block
    Dim spread As Argument_Block
    Dim r As Long, c As Long
    Dim failure As Variant
    On Error GoTo cannot_compute
    arguments = Array(T)
    If Not Spread_In(arguments, blocks, spread, values, result, failure) Then
        Enthalpy_Change = failure
        Exit Function
    End If
    Cellkits_Load
    For r = 1 To spread.row_count
        For c = 1 To spread.column_count
            If Not Elements_At(arguments, blocks, r, c, values, result(r, c)) Then
            ElseIf Number_Value(values(0), temperature, result(r, c)) Then
                result(r, c) = Result_Cell(Fluid_Enthalpy(temperature, which))
            End If
        Next c
    Next r
    Enthalpy_Change = Spread_Result(result)
    Exit Function
cannot_compute:
    Enthalpy_Change = CVErr(xlErrValue)
End Function

' The DLL's enthalpy change of the fluid from 25 degrees C to temperature degrees C.
Private Function Fluid_Enthalpy(ByVal temperature As Double, ByVal which As Fluid) As Double
    Select Case which
    Case WATER_LIQUID
        Fluid_Enthalpy = H_L_Water(temperature)
    Case WATER_VAPOUR
        Fluid_Enthalpy = H_V_Water(temperature)
    Case ETHANOL_LIQUID
        Fluid_Enthalpy = H_L_Ethanol(temperature)
    Case ETHANOL_VAPOUR
        Fluid_Enthalpy = H_V_Ethanol(temperature)
    End Select
End Function

' Reads the arguments of a function that spreads over them, each once, whole: True, with blocks
' giving each one's cells, spread the result's rows and columns (each as long as the longest
' argument's), values one element per argument and result the result's cells, when every
' argument has cells and the result at most CK_MOST_CELLS. Otherwise False with failure the
' first error value among the arguments that could be read, else #VALUE! for an argument
' without cells (a range of several areas or too many cells, an empty array), or #NUM! for a
' result too large.
Private Function Spread_In(ByRef arguments() As Variant, ByRef blocks() As Argument_Block, _
                           ByRef spread As Argument_Block, ByRef values() As Variant, _
                           ByRef result() As Variant, ByRef failure As Variant) As Boolean
    Dim k As Long
    Dim unread As Boolean
    ReDim blocks(LBound(arguments) To UBound(arguments))
    ReDim values(LBound(arguments) To UBound(arguments))
    For k = LBound(arguments) To UBound(arguments)
        Read_Whole_Argument arguments(k), blocks(k)
        unread = unread Or blocks(k).row_count < 1 Or blocks(k).column_count < 1
        If blocks(k).row_count > spread.row_count Then spread.row_count = blocks(k).row_count
        If blocks(k).column_count > spread.column_count Then _
            spread.column_count = blocks(k).column_count
    Next k
    If unread Then
        For k = LBound(arguments) To UBound(arguments)
            If Error_Found(arguments(k), blocks(k), failure) Then Exit Function
        Next k
        failure = CVErr(xlErrValue)
        Exit Function
    End If
    If CDbl(spread.row_count) * spread.column_count > CK_MOST_CELLS Then
        failure = CVErr(xlErrNum)
        Exit Function
    End If
    ReDim result(1 To spread.row_count, 1 To spread.column_count)
    Spread_In = True
End Function

' The arguments' elements at row r, column c of a spread result, in values: True when each
' argument has one there and none is an error value. Otherwise False with failure #N/A where an
' argument has none (it is shorter than the result along a row or a column, and longer than one
' cell), or else the first error value among them. An argument of one row repeats down the
' rows, one of one column across the columns.
Private Function Elements_At(ByRef arguments() As Variant, ByRef blocks() As Argument_Block, _
                             ByVal r As Long, ByVal c As Long, ByRef values() As Variant, _
                             ByRef failure As Variant) As Boolean
    Dim k As Long, i As Long, j As Long
    For k = LBound(arguments) To UBound(arguments)
        i = r
        j = c
        If blocks(k).row_count = 1 Then i = 1
        If blocks(k).column_count = 1 Then j = 1
        If i > blocks(k).row_count Or j > blocks(k).column_count Then
            failure = CVErr(xlErrNA)
            Exit Function
        End If
        values(k) = arguments(k)(blocks(k).first_row + i - 1, blocks(k).first_column + j - 1)
    Next k
    For k = LBound(values) To UBound(values)
        If IsError(values(k)) Then
            failure = values(k)
            Exit Function
        End If
    Next k
    Elements_At = True
End Function

' A spread function's result: the value of its one cell when every argument was one cell, as
' the one-value call returns it; otherwise the array.
Private Function Spread_Result(ByRef result() As Variant) As Variant
    If UBound(result, 1) = 1 And UBound(result, 2) = 1 Then
        Spread_Result = result(1, 1)
    Else
        Spread_Result = result
    End If
End Function

' Reads one argument: argument is replaced by its values in a two-dimensional array whose bounds
' block gives. Nothing is checked yet but what reading needs: an argument that cannot be read (a
' range of several areas, with no filled cell in the used range or with a used part too large
' to read, an array of more than two dimensions) has no cells, and so no error value and no form.
Private Sub Read_Argument(ByRef argument As Variant, ByRef block As Argument_Block)
    block.row_count = 0
    block.column_count = 0
    If IsObject(argument) Then
        Read_Range argument, block
    Else
        Read_Values argument, block
    End If
End Sub

' Reads one argument of a function that spreads over it, as Read_Argument does, but a range
' whole: its cells are the result's, down to the last one.
Private Sub Read_Whole_Argument(ByRef argument As Variant, ByRef block As Argument_Block)
    block.row_count = 0
    block.column_count = 0
    If IsObject(argument) Then
        Read_Whole_Range argument, block
    Else
        Read_Values argument, block
    End If
End Sub

' A range argument read whole: its size checked (CountLarge) before its values are read with
' one Value2 access. A range of several areas, or of more than CK_MOST_CELLS cells, has none.
Private Sub Read_Whole_Range(ByRef argument As Variant, ByRef block As Argument_Block)
    If Not TypeOf argument Is Range Then Exit Sub
    If argument.Areas.Count <> 1 Then Exit Sub
    If argument.CountLarge > CK_MOST_CELLS Then Exit Sub
    block.row_count = argument.Rows.Count
    block.column_count = argument.Columns.Count
    block.first_row = 1
    block.first_column = 1
    If block.row_count = 1 And block.column_count = 1 Then
        argument = One_Value_Block(argument.Value2)
    Else
        argument = argument.Value2
    End If
End Sub

' A range argument: its part within the sheet's used range, its size checked (CountLarge, which
' does not overflow past 2^31 cells as Count does) before its values are read with one Value2
' access, and then its empty rows and columns at the end dropped.
Private Sub Read_Range(ByRef argument As Variant, ByRef block As Argument_Block)
    Dim used As Range
    If Not TypeOf argument Is Range Then Exit Sub
    If argument.Areas.Count <> 1 Then Exit Sub
    Set used = Intersect(argument, argument.Worksheet.UsedRange)
    If used Is Nothing Then Exit Sub
    If used.CountLarge > CK_MOST_CELLS Then Exit Sub
    block.row_count = used.Rows.Count
    block.column_count = used.Columns.Count
    block.first_row = 1
    block.first_column = 1
    If block.row_count = 1 And block.column_count = 1 Then
        argument = One_Value_Block(used.Value2)
    Else
        argument = used.Value2
    End If
    Drop_Empty_End argument, block
End Sub

' Drops the rows at the end of a range's block, then the columns at its end, whose cells are all
' empty: the used range reaches as far as the sheet's longest column or row, and what lies past
' this range's own last filled row and column is none of its cells. Only the block's size
' shrinks; the values are neither read again nor moved. Empty cells before the last filled row
' or column stay.
Private Sub Drop_Empty_End(ByRef values As Variant, ByRef block As Argument_Block)
    Do While block.row_count > 0
        If Not Row_Is_Empty(values, block, block.first_row + block.row_count - 1) Then Exit Do
        block.row_count = block.row_count - 1
    Loop
    If block.row_count = 0 Then block.column_count = 0
    Do While block.column_count > 0
        If Not Column_Is_Empty(values, block, block.first_column + block.column_count - 1) Then _
            Exit Do
        block.column_count = block.column_count - 1
    Loop
End Sub

' True when every cell of row i of the block is empty.
Private Function Row_Is_Empty(ByRef values As Variant, ByRef block As Argument_Block, _
                              ByVal i As Long) As Boolean
    Dim j As Long
    For j = block.first_column To block.first_column + block.column_count - 1
        If Not IsEmpty(values(i, j)) Then Exit Function
    Next j
    Row_Is_Empty = True
End Function

' True when every cell of column j of the block is empty.
Private Function Column_Is_Empty(ByRef values As Variant, ByRef block As Argument_Block, _
                                 ByVal j As Long) As Boolean
    Dim i As Long
    For i = block.first_row To block.first_row + block.row_count - 1
        If Not IsEmpty(values(i, j)) Then Exit Function
    Next i
    Column_Is_Empty = True
End Function

' An argument that is no range: one value, or an array of one or two dimensions. A value and a
' one-dimensional array are moved into a two-dimensional one (one cell, one row); a
' two-dimensional array stays where it is, whatever its lower bounds.
Private Sub Read_Values(ByRef argument As Variant, ByRef block As Argument_Block)
    Select Case Dimensions_Of(argument)
    Case 0
        argument = One_Value_Block(argument)
    Case 1
        If UBound(argument) < LBound(argument) Then Exit Sub
        argument = Row_Block(argument)
    Case 2
    Case Else
        Exit Sub
    End Select
    block.first_row = LBound(argument, 1)
    block.first_column = LBound(argument, 2)
    block.row_count = UBound(argument, 1) - LBound(argument, 1) + 1
    block.column_count = UBound(argument, 2) - LBound(argument, 2) + 1
End Sub

' Reads one argument and checks it: True, with argument and block as Read_Argument leaves them,
' when none of its cells holds an error value and it has the form; otherwise False with failure
' the first error value among its cells, row by row, or else #VALUE!.
Private Function Argument_In(ByRef argument As Variant, ByRef block As Argument_Block, _
                             ByVal form As Argument_Form, ByRef failure As Variant) As Boolean
    Read_Argument argument, block
    If Error_Found(argument, block, failure) Then Exit Function
    failure = CVErr(xlErrValue)
    Argument_In = Has_Form(block, form)
End Function

' Reads the arguments of a function that takes one cell for each, given in order: True, with each
' replaced by its cell's value, when none holds an error value and each is one cell; otherwise
' False with failure the first error value among them (arguments in order), or else #VALUE!.
Private Function Cells_In(ByRef arguments() As Variant, ByRef failure As Variant) As Boolean
    Dim blocks() As Argument_Block
    Dim k As Long
    ReDim blocks(LBound(arguments) To UBound(arguments))
    For k = LBound(arguments) To UBound(arguments)
        Read_Argument arguments(k), blocks(k)
    Next k
    For k = LBound(arguments) To UBound(arguments)
        If Error_Found(arguments(k), blocks(k), failure) Then Exit Function
    Next k
    failure = CVErr(xlErrValue)
    For k = LBound(arguments) To UBound(arguments)
        If Not Has_Form(blocks(k), ONE_CELL) Then Exit Function
        arguments(k) = arguments(k)(blocks(k).first_row, blocks(k).first_column)
    Next k
    Cells_In = True
End Function

' True when a block of that size has the form.
Private Function Has_Form(ByRef block As Argument_Block, ByVal form As Argument_Form) As Boolean
    If block.row_count < 1 Or block.column_count < 1 Then Exit Function
    Select Case form
    Case ONE_CELL
        Has_Form = block.row_count = 1 And block.column_count = 1
    Case ONE_LINE
        Has_Form = block.row_count = 1 Or block.column_count = 1
    Case ANY_BLOCK
        Has_Form = True
    Case AUGMENTED_BLOCK
        Has_Form = block.column_count = block.row_count + 1
    End Select
End Function

' True, with found set to it, when a cell of the block holds an error value: the first, row by
' row and each row left to right.
Private Function Error_Found(ByRef values As Variant, ByRef block As Argument_Block, _
                             ByRef found As Variant) As Boolean
    Dim i As Long, j As Long
    For i = block.first_row To block.first_row + block.row_count - 1
        For j = block.first_column To block.first_column + block.column_count - 1
            If IsError(values(i, j)) Then
                found = values(i, j)
                Error_Found = True
                Exit Function
            End If
        Next j
    Next i
End Function

' One value as a 1 x 1 block.
Private Function One_Value_Block(ByVal single_value As Variant) As Variant
    Dim block(1 To 1, 1 To 1) As Variant
    block(1, 1) = single_value
    One_Value_Block = block
End Function

' A one-dimensional array as a block of one row.
Private Function Row_Block(ByRef values As Variant) As Variant
    Dim block() As Variant
    Dim j As Long
    ReDim block(1 To 1, 1 To UBound(values) - LBound(values) + 1)
    For j = LBound(values) To UBound(values)
        block(1, j - LBound(values) + 1) = values(j)
    Next j
    Row_Block = block
End Function

' The number of dimensions of an array, 0 for a value: UBound fails on the first one it does
' not have.
Private Function Dimensions_Of(ByRef values As Variant) As Long
    Dim dimensions As Long
    Dim bound As Long
    If Not IsArray(values) Then Exit Function
    On Error GoTo past_the_last
    Do
        bound = UBound(values, dimensions + 1)
        dimensions = dimensions + 1
    Loop
past_the_last:
    Dimensions_Of = dimensions
End Function

' True, with x set, when cell holds a number: not text, empty, a boolean or an error value.
Private Function Number_In(ByRef cell As Variant, ByRef x As Double) As Boolean
    Select Case VarType(cell)
    Case vbDouble, vbSingle, vbLong, vbInteger, vbByte, vbCurrency, vbDecimal
        x = CDbl(cell)
        Number_In = True
    End Select
End Function

' True, with x set, when cell holds a whole number.
Private Function Whole_Number_In(ByRef cell As Variant, ByRef x As Double) As Boolean
    If Not Number_In(cell, x) Then Exit Function
    If Not Cellkits_Is_Finite(x) Then Exit Function
    Whole_Number_In = x = Fix(x)
End Function

' True, with whole set, when cell holds a whole number in the signed 32-bit range.
Private Function Whole_Long_In(ByRef cell As Variant, ByRef whole As Long) As Boolean
    Dim x As Double
    If Not Whole_Number_In(cell, x) Then Exit Function
    If x < -2147483648# Or x > 2147483647# Then Exit Function
    whole = CLng(x)
    Whole_Long_In = True
End Function

' True, with x set, when a cell's value read by Cells_In is a number; otherwise failure is
' #VALUE!.
Private Function Number_Value(ByRef cell As Variant, ByRef x As Double, _
                              ByRef failure As Variant) As Boolean
    Number_Value = Number_In(cell, x)
    If Not Number_Value Then failure = CVErr(xlErrValue)
End Function

' True, with n set, when a cell's value read by Cells_In is a count of 1 To most. Otherwise
' failure is #VALUE! for a value that is no whole number, and #NUM! for a whole number outside
' that range.
Private Function Count_Value(ByRef cell As Variant, ByVal most As Double, ByRef n As Long, _
                             ByRef failure As Variant) As Boolean
    Dim x As Double
    If Not Whole_Number_In(cell, x) Then
        failure = CVErr(xlErrValue)
    ElseIf x < 1 Or x > most Then
        failure = CVErr(xlErrNum)
    Else
        n = CLng(x)
        Count_Value = True
    End If
End Function

' True, with x(0 To n - 1) set, when every one of the n cells of the block holds a number,
' taken row by row.
Private Function Numbers_In(ByRef values As Variant, ByRef block As Argument_Block, _
                            ByRef x() As Double) As Boolean
    Dim i As Long, j As Long, k As Long
    ReDim x(0 To block.row_count * block.column_count - 1)
    For i = block.first_row To block.first_row + block.row_count - 1
        For j = block.first_column To block.first_column + block.column_count - 1
            If Not Number_In(values(i, j), x(k)) Then Exit Function
            k = k + 1
        Next j
    Next i
    Numbers_In = True
End Function

' True, with wholes(0 To n - 1) set, when every one of the n cells of the block holds a whole
' number in 32 bits, taken row by row.
Private Function Whole_Longs_In(ByRef values As Variant, ByRef block As Argument_Block, _
                                ByRef wholes() As Long) As Boolean
    Dim i As Long, j As Long, k As Long
    ReDim wholes(0 To block.row_count * block.column_count - 1)
    For i = block.first_row To block.first_row + block.row_count - 1
        For j = block.first_column To block.first_column + block.column_count - 1
            If Not Whole_Long_In(values(i, j), wholes(k)) Then Exit Function
            k = k + 1
        Next j
    Next i
    Whole_Longs_In = True
End Function

' Reads the two series arguments a and b of a function: True when neither holds an error value,
' both are one row or column and they have the same length n; by_row is a's orientation.
' Otherwise False with failure the first error value, a's cells before b's, or else #VALUE!.
Private Function Two_Series_Read(ByRef a As Variant, ByRef b As Variant, _
                                 ByRef block_a As Argument_Block, _
                                 ByRef block_b As Argument_Block, ByRef n As Long, _
                                 ByRef by_row As Boolean, ByRef failure As Variant) As Boolean
    Read_Argument a, block_a
    Read_Argument b, block_b
    If Error_Found(a, block_a, failure) Then Exit Function
    If Error_Found(b, block_b, failure) Then Exit Function
    failure = CVErr(xlErrValue)
    If Not Has_Form(block_a, ONE_LINE) Or Not Has_Form(block_b, ONE_LINE) Then Exit Function
    n = block_a.row_count * block_a.column_count
    by_row = block_a.row_count = 1
    Two_Series_Read = n = block_b.row_count * block_b.column_count
End Function

' True when a and b are series of numbers of the same length n, in x and y; by_row is a's
' orientation. Otherwise False with failure the error to show.
Private Function Two_Series_In(ByRef a As Variant, ByRef b As Variant, ByRef x() As Double, _
                               ByRef y() As Double, ByRef n As Long, ByRef by_row As Boolean, _
                               ByRef failure As Variant) As Boolean
    Dim block_a As Argument_Block, block_b As Argument_Block
    If Not Two_Series_Read(a, b, block_a, block_b, n, by_row, failure) Then Exit Function
    If Not Numbers_In(a, block_a, x) Then Exit Function
    Two_Series_In = Numbers_In(b, block_b, y)
End Function

' True when k is a series of whole numbers in 32 bits and x a series of numbers of the same
' length n, in wholes and values; by_row is k's orientation. Otherwise False with failure the
' error to show.
Private Function Mixed_Series_In(ByRef k As Variant, ByRef x As Variant, _
                                 ByRef wholes() As Long, ByRef values() As Double, _
                                 ByRef n As Long, ByRef by_row As Boolean, _
                                 ByRef failure As Variant) As Boolean
    Dim block_k As Argument_Block, block_x As Argument_Block
    If Not Two_Series_Read(k, x, block_k, block_x, n, by_row, failure) Then Exit Function
    If Not Whole_Longs_In(k, block_k, wholes) Then Exit Function
    Mixed_Series_In = Numbers_In(x, block_x, values)
End Function

' The element-wise sums a + b of two series of numbers of the same length, computed by the
' staged routine on the DLL's private copies, in sums, and the mean that routine returns in
' mean; by_row is a's orientation. False, with nothing called and failure the error to show, for
' any other arguments.
Private Function Staged_Sums(ByRef a As Variant, ByRef b As Variant, ByRef sums() As Double, _
                             ByRef mean As Double, ByRef by_row As Boolean, _
                             ByRef failure As Variant) As Boolean
    Dim x() As Double, y() As Double
    Dim n As Long
    If Not Two_Series_In(a, b, x, y, n, by_row, failure) Then Exit Function
    ReDim sums(0 To n - 1)
    Cellkits_Load
    mean = C_Vector_Main(x(0), y(0), sums(0), n)
    Staged_Sums = True
End Function

' The element-wise sums k + x of a series of whole numbers and a series of numbers of the same
' length, in sums, and their mean as the mixed routine writes it in mean; by_row is k's
' orientation. False, with nothing called and failure the error to show, for any other
' arguments.
Private Function Mixed_Sums(ByRef k As Variant, ByRef x As Variant, ByRef sums() As Double, _
                            ByRef mean As Double, ByRef by_row As Boolean, _
                            ByRef failure As Variant) As Boolean
    Dim wholes() As Long
    Dim values() As Double
    Dim n As Long
    If Not Mixed_Series_In(k, x, wholes, values, n, by_row, failure) Then Exit Function
    ReDim sums(0 To n - 1)
    Cellkits_Load
    Calculations_with_Columns wholes(0), values(0), n, sums(0), mean
    Mixed_Sums = True
End Function

' True when the argument is a block of R x C numbers of the form asked, with M dimensioned
' (0 To R, 0 To C + spare_columns) and element (i, j) of the block in M(i, j): the layout the
' matrix routines take from M(1, 1). Otherwise False with failure the error to show.
Private Function Matrix_In(ByRef argument As Variant, ByVal form As Argument_Form, _
                           ByVal spare_columns As Long, ByRef M() As Double, ByRef R As Long, _
                           ByRef C As Long, ByRef failure As Variant) As Boolean
    Dim block As Argument_Block
    Dim i As Long, j As Long
    If Not Argument_In(argument, block, form, failure) Then Exit Function
    R = block.row_count
    C = block.column_count
    ReDim M(0 To R, 0 To C + spare_columns)
    For i = 1 To R
        For j = 1 To C
            If Not Number_In(argument(block.first_row + i - 1, block.first_column + j - 1), _
                             M(i, j)) Then Exit Function
        Next j
    Next i
    Matrix_In = True
End Function

' A result element: the number, or #NUM! for a NaN or an infinity.
Private Function Result_Cell(ByVal x As Double) As Variant
    If Cellkits_Is_Finite(x) Then
        Result_Cell = x
    Else
        Result_Cell = CVErr(xlErrNum)
    End If
End Function

' Columns first_column To last_column of rows 1 To R of M, as the result block.
Private Function Matrix_Result(ByRef M() As Double, ByVal first_column As Long, _
                               ByVal last_column As Long) As Variant
    Dim result() As Variant
    Dim i As Long, j As Long
    ReDim result(1 To UBound(M, 1), 1 To last_column - first_column + 1)
    For i = 1 To UBound(M, 1)
        For j = first_column To last_column
            result(i, j - first_column + 1) = Result_Cell(M(i, j))
        Next j
    Next i
    Matrix_Result = result
End Function

' A series x(0 To n - 1) as the result: one row when by_row, else one column.
Private Function Series_Result(ByRef x() As Double, ByVal by_row As Boolean) As Variant
    Dim result() As Variant
    Dim k As Long
    If by_row Then
        ReDim result(1 To 1, 1 To UBound(x) + 1)
    Else
        ReDim result(1 To UBound(x) + 1, 1 To 1)
    End If
    For k = 0 To UBound(x)
        If by_row Then
            result(1, k + 1) = Result_Cell(x(k))
        Else
            result(k + 1, 1) = Result_Cell(x(k))
        End If
    Next k
    Series_Result = result
End Function
