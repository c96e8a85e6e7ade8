Attribute VB_Name = "cellkits_functions"
' cellkits worksheet functions: the cellkits routines called straight from cells.
'
' Each function reads each of its ranges once (Value2), builds the arrays the DLLs expect, calls
' one routine declared in module cellkits_library and hands back one value or one array; the
' arithmetic is the DLLs'. A result element that is a NaN or an infinity shows #NUM!. A wrong
' shape, a cell that is not a number (text, empty, TRUE or FALSE, an error value), or a count
' or whole number that is not whole or lies outside the 32-bit range makes the whole result
' #VALUE!; so does a DLL that cannot be loaded (Cellkits_Register reports why).
'
' A range argument may also be an array (an array constant, or another function's result); a
' one-dimensional array counts as one row.
'
' Run Cellkits_Register once, or from Workbook_Open, to describe the functions in the Insert
' Function dialog, category "cellkits".
Option Explicit

' The Insert Function dialog's category of these functions.
Private Const CK_CATEGORY As String = "cellkits"

' The fluids of the enthalpy functions.
Private Enum Fluid
    WATER_LIQUID
    WATER_VAPOUR
    ETHANOL_LIQUID
    ETHANOL_VAPOUR
End Enum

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
    On Error GoTo wrong_input
    If Not Matrix_In(table, 1, M, R, C) Then GoTo wrong_input
    Cellkits_Load
    Compute_ADD_Column_Matrix M(1, 1), R, C + 1
    CKROW_TOTALS = Matrix_Result(M, C + 1, C + 1)
    Exit Function
wrong_input:
    CKROW_TOTALS = CVErr(xlErrValue)
End Function

' Each column's mean: 1 x C.
Public Function CKCOLUMN_MEANS(ByVal table As Variant) As Variant
    Dim M() As Double, avg() As Double
    Dim R As Long, C As Long
    On Error GoTo wrong_input
    If Not Matrix_In(table, 0, M, R, C) Then GoTo wrong_input
    ReDim avg(0 To C - 1)
    Cellkits_Load
    Compute_AVG_Column_Matrix M(1, 1), R, C, avg(0)
    CKCOLUMN_MEANS = Series_Result(avg, True)
    Exit Function
wrong_input:
    CKCOLUMN_MEANS = CVErr(xlErrValue)
End Function

' ---- Series -------------------------------------------------------------------------------

' The element-wise sums a + b, shaped as a.
Public Function CKADD(ByVal a As Variant, ByVal b As Variant) As Variant
    Dim x() As Double, y() As Double, sums() As Double
    Dim n As Long
    Dim by_row As Boolean
    On Error GoTo wrong_input
    If Not Two_Series_In(a, b, x, y, n, by_row) Then GoTo wrong_input
    ReDim sums(0 To n - 1)
    Cellkits_Load
    Calculate_Vector_Sum x(0), y(0), sums(0), n
    CKADD = Series_Result(sums, by_row)
    Exit Function
wrong_input:
    CKADD = CVErr(xlErrValue)
End Function

' The mean of a series, added in order.
Public Function CKMEAN(ByVal x As Variant) As Variant
    Dim elements() As Variant
    Dim values() As Double
    Dim n As Long
    Dim by_row As Boolean
    On Error GoTo wrong_input
    If Not Series_Elements(x, elements, n, by_row) Then GoTo wrong_input
    If Not Numbers_In(elements, values) Then GoTo wrong_input
    Cellkits_Load
    CKMEAN = Result_Cell(Calculate_Vector_Average(values(0), n))
    Exit Function
wrong_input:
    CKMEAN = CVErr(xlErrValue)
End Function

' The element-wise sums a + b computed on the DLL's private copies, shaped as a.
Public Function CKSTAGED_SUM(ByVal a As Variant, ByVal b As Variant) As Variant
    Dim sums() As Double
    Dim mean As Double
    Dim by_row As Boolean
    On Error GoTo wrong_input
    If Not Staged_Sums(a, b, sums, mean, by_row) Then GoTo wrong_input
    CKSTAGED_SUM = Series_Result(sums, by_row)
    Exit Function
wrong_input:
    CKSTAGED_SUM = CVErr(xlErrValue)
End Function

' The mean of the element-wise sums a + b, as the staged routine returns it.
Public Function CKSTAGED_MEAN(ByVal a As Variant, ByVal b As Variant) As Variant
    Dim sums() As Double
    Dim mean As Double
    Dim by_row As Boolean
    On Error GoTo wrong_input
    If Not Staged_Sums(a, b, sums, mean, by_row) Then GoTo wrong_input
    CKSTAGED_MEAN = Result_Cell(mean)
    Exit Function
wrong_input:
    CKSTAGED_MEAN = CVErr(xlErrValue)
End Function

' The element-wise sums k + x of whole numbers k and numbers x, shaped as k.
Public Function CKMIXED_SUM(ByVal k As Variant, ByVal x As Variant) As Variant
    Dim sums() As Double
    Dim mean As Double
    Dim by_row As Boolean
    On Error GoTo wrong_input
    If Not Mixed_Sums(k, x, sums, mean, by_row) Then GoTo wrong_input
    CKMIXED_SUM = Series_Result(sums, by_row)
    Exit Function
wrong_input:
    CKMIXED_SUM = CVErr(xlErrValue)
End Function

' The mean of the element-wise sums k + x, as the mixed routine writes it.
Public Function CKMIXED_MEAN(ByVal k As Variant, ByVal x As Variant) As Variant
    Dim sums() As Double
    Dim mean As Double
    Dim by_row As Boolean
    On Error GoTo wrong_input
    If Not Mixed_Sums(k, x, sums, mean, by_row) Then GoTo wrong_input
    CKMIXED_MEAN = Result_Cell(mean)
    Exit Function
wrong_input:
    CKMIXED_MEAN = CVErr(xlErrValue)
End Function

' ---- Sinking fund -------------------------------------------------------------------------

' The payment per period that accumulates target in periods periods at rate per period.
Public Function CKPAYMENT(ByVal target As Variant, ByVal rate As Variant, _
                          ByVal periods As Variant) As Variant
    Dim FV As Double, i As Double
    Dim n As Long
    On Error GoTo wrong_input
    If Not Number_Argument(target, FV) Then GoTo wrong_input
    If Not Number_Argument(rate, i) Then GoTo wrong_input
    If Not Whole_Number_Argument(periods, n) Then GoTo wrong_input
    Cellkits_Load
    CKPAYMENT = Result_Cell(Annuity_Amount(FV, i, n))
    Exit Function
wrong_input:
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
    On Error GoTo wrong_input
    If Not Number_Argument(rate, i) Then GoTo wrong_input
    If Not Whole_Number_Argument(periods, n) Then GoTo wrong_input
    If n < 1 Then GoTo wrong_input
    If Not Number_Argument(payment, P) Then GoTo wrong_input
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
wrong_input:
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

' x raised to the power y.
Public Function CKPOWER(ByVal x As Variant, ByVal y As Variant) As Variant
    Dim x_value As Double, y_value As Double
    On Error GoTo wrong_input
    If Not Number_Argument(x, x_value) Then GoTo wrong_input
    If Not Number_Argument(y, y_value) Then GoTo wrong_input
    Cellkits_Load
    CKPOWER = Result_Cell(calculate_exponential(x_value, y_value))
    Exit Function
wrong_input:
    CKPOWER = CVErr(xlErrValue)
End Function

' ---- Insert Function dialog ---------------------------------------------------------------

' Describes every worksheet function, and its arguments, in the Insert Function dialog under
' category "cellkits", then loads the DLLs so that one that is missing or of the wrong bitness is
' reported now, in a message, rather than as #VALUE! in the cells. Run it once from the macro
' list, or on every opening from the workbook's ThisWorkbook module:
'     Private Sub Workbook_Open()
'         Cellkits_Register
'     End Sub
' Office 2007 and earlier have no argument descriptions; they get the function descriptions.
Public Sub Cellkits_Register()
    Dim times As String, degrees As String
    times = " " & ChrW(215) & " "
    degrees = " " & ChrW(176) & "C"
    Describe "CKSOLVE", "Solves the linear system in an R" & times & "(R + 1) range " & _
        "(coefficients, then the right-hand side) by Gauss-Jordan elimination; returns the " & _
        "solution column.", _
        Array("The augmented matrix: R rows, R + 1 columns.")
    Describe "CKSOLVE_MATRIX", "Gauss-Jordan reduces an R" & times & "(R + 1) augmented " & _
        "matrix; returns the reduced matrix: the identity and the solution column.", _
        Array("The augmented matrix: R rows, R + 1 columns.")
    Describe "CKROW_TOTALS", "The total of each row of a table, added left to right.", _
        Array("A range of numbers.")
    Describe "CKCOLUMN_MEANS", "The mean of each column of a table.", _
        Array("A range of numbers.")
    Describe "CKADD", "The element-wise sum of two series of equal length.", _
        Array("A row or column of numbers.", "A row or column of numbers, as many as a.")
    Describe "CKMEAN", "The mean of a series, added in order.", _
        Array("A row or column of numbers.")
    Describe "CKSTAGED_SUM", "The element-wise sum of two series, computed on private copies.", _
        Array("A row or column of numbers.", "A row or column of numbers, as many as a.")
    Describe "CKSTAGED_MEAN", "The mean of the element-wise sum of two series.", _
        Array("A row or column of numbers.", "A row or column of numbers, as many as a.")
    Describe "CKMIXED_SUM", "A series of whole numbers plus a series of numbers, element by " & _
        "element.", _
        Array("A row or column of whole numbers (32-bit).", _
              "A row or column of numbers, as many as k.")
    Describe "CKMIXED_MEAN", "The mean of a series of whole numbers plus a series of numbers.", _
        Array("A row or column of whole numbers (32-bit).", _
              "A row or column of numbers, as many as k.")
    Describe "CKPAYMENT", "The payment per period that accumulates a target value (sinking " & _
        "fund).", _
        Array("The value to reach.", "The interest rate per period, e.g. 0.01 for 1 %.", _
              "The number of periods, a whole number.")
    Describe "CKSCHEDULE", "The accumulation schedule: period, interest earned and balance " & _
        "for each period.", _
        Array("The interest rate per period.", _
              "The number of periods, a whole number of at least 1.", _
              "The payment made at the end of each period.")
    Describe "CKENTHALPY_WATER_LIQUID", "Molar enthalpy change of liquid water from 25" & _
        degrees & " to T, in kJ/mol.", Array("The temperature in" & degrees & ".")
    Describe "CKENTHALPY_WATER_VAPOUR", "Molar enthalpy change of water vapour from 25" & _
        degrees & " to T, in kJ/mol.", Array("The temperature in" & degrees & ".")
    Describe "CKENTHALPY_ETHANOL_LIQUID", "Molar enthalpy change of liquid ethanol from 25" & _
        degrees & " to T, in kJ/mol.", Array("The temperature in" & degrees & ".")
    Describe "CKENTHALPY_ETHANOL_VAPOUR", "Molar enthalpy change of ethanol vapour from 25" & _
        degrees & " to T, in kJ/mol.", Array("The temperature in" & degrees & ".")
    Describe "CKPOWER", "x raised to the power y, correctly rounded.", _
        Array("The base.", "The exponent.")

    On Error GoTo not_loaded
    Cellkits_Load
    Exit Sub
not_loaded:
    MsgBox Err.Description, vbExclamation, "cellkits"
End Sub

' One function's entry in the Insert Function dialog.
Private Sub Describe(ByVal function_name As String, ByVal summary As String, _
                     ByVal argument_texts As Variant)
#If VBA7 Then
    Application.MacroOptions Macro:=function_name, Description:=summary, _
        Category:=CK_CATEGORY, ArgumentDescriptions:=argument_texts
#Else
    Application.MacroOptions Macro:=function_name, Description:=summary, Category:=CK_CATEGORY
#End If
End Sub

' ---- Moving values in and out -------------------------------------------------------------

' CKSOLVE and CKSOLVE_MATRIX: the R x (R + 1) system reduced by GJ_Elimination_Pivoted, which
' takes the largest element of each column as its pivot (with 1E-20 1 1 / 1 1 2 the textbook
' order of GJ_Elimination_Main gives 0, 1; this gives 1, 1); the solution column, or with
' whole_matrix the whole block.
Private Function Solve_System(ByVal system As Variant, ByVal whole_matrix As Boolean) As Variant
    Dim M() As Double
    Dim R As Long, C As Long
    On Error GoTo wrong_input
    If Not Matrix_In(system, 0, M, R, C) Then GoTo wrong_input
    If C <> R + 1 Then GoTo wrong_input
    Cellkits_Load
    GJ_Elimination_Pivoted M(1, 1), R, C
    If whole_matrix Then
        Solve_System = Matrix_Result(M, 1, C)
    Else
        Solve_System = Matrix_Result(M, C, C)
    End If
    Exit Function
wrong_input:
    Solve_System = CVErr(xlErrValue)
End Function

' The four enthalpy functions.
Private Function Enthalpy_Change(ByVal T As Variant, ByVal which As Fluid) As Variant
    Dim temperature As Double
    On Error GoTo wrong_input
    If Not Number_Argument(T, temperature) Then GoTo wrong_input
    Cellkits_Load
    Select Case which
    Case WATER_LIQUID
        Enthalpy_Change = Result_Cell(H_L_Water(temperature))
    Case WATER_VAPOUR
        Enthalpy_Change = Result_Cell(H_V_Water(temperature))
    Case ETHANOL_LIQUID
        Enthalpy_Change = Result_Cell(H_L_Ethanol(temperature))
    Case ETHANOL_VAPOUR
        Enthalpy_Change = Result_Cell(H_V_Ethanol(temperature))
    End Select
    Exit Function
wrong_input:
    Enthalpy_Change = CVErr(xlErrValue)
End Function

' The cells of a range or array argument as a (1 To rows, 1 To columns) array, read with one
' Value2 access; Empty when the argument is no block of cells (a range of several areas, an
' object that is no range, an array of more than two dimensions).
Private Function Cells_Of(ByVal argument As Variant) As Variant
    If IsObject(argument) Then
        If Not TypeOf argument Is Range Then Exit Function
        If argument.Areas.Count <> 1 Then Exit Function
        Cells_Of = As_Block(argument.Value2)
    Else
        Cells_Of = As_Block(argument)
    End If
End Function

' values as a (1 To rows, 1 To columns) array: a single value becomes 1 x 1, a one-dimensional
' array one row, and a two-dimensional one keeps its shape whatever its lower bounds.
Private Function As_Block(ByVal values As Variant) As Variant
    Dim block() As Variant
    Dim i As Long, j As Long
    If Not IsArray(values) Then
        ReDim block(1 To 1, 1 To 1)
        block(1, 1) = values
        As_Block = block
        Exit Function
    End If
    Select Case Dimensions_Of(values)
    Case 1
        ReDim block(1 To 1, 1 To UBound(values) - LBound(values) + 1)
        For j = LBound(values) To UBound(values)
            block(1, j - LBound(values) + 1) = values(j)
        Next j
    Case 2
        ReDim block(1 To UBound(values, 1) - LBound(values, 1) + 1, _
                    1 To UBound(values, 2) - LBound(values, 2) + 1)
        For i = LBound(values, 1) To UBound(values, 1)
            For j = LBound(values, 2) To UBound(values, 2)
                block(i - LBound(values, 1) + 1, j - LBound(values, 2) + 1) = values(i, j)
            Next j
        Next i
    Case Else
        Exit Function
    End Select
    As_Block = block
End Function

' The number of dimensions of an array: UBound fails on the first one it does not have.
Private Function Dimensions_Of(ByRef values As Variant) As Long
    Dim dimensions As Long
    Dim bound As Long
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

' True, with whole set, when cell holds a whole number in the signed 32-bit range.
Private Function Whole_Number_In(ByRef cell As Variant, ByRef whole As Long) As Boolean
    Dim x As Double
    If Not Number_In(cell, x) Then Exit Function
    If Not Cellkits_Is_Finite(x) Then Exit Function
    If x < -2147483648# Or x > 2147483647# Then Exit Function
    If x <> Fix(x) Then Exit Function
    whole = CLng(x)
    Whole_Number_In = True
End Function

' True, with x set, when the argument is one cell (or a 1 x 1 array) holding a number.
Private Function Number_Argument(ByVal argument As Variant, ByRef x As Double) As Boolean
    Dim block As Variant
    block = Cells_Of(argument)
    If Not Is_One_Cell(block) Then Exit Function
    Number_Argument = Number_In(block(1, 1), x)
End Function

' True, with whole set, when the argument is one cell holding a whole number in 32 bits.
Private Function Whole_Number_Argument(ByVal argument As Variant, ByRef whole As Long) As Boolean
    Dim block As Variant
    block = Cells_Of(argument)
    If Not Is_One_Cell(block) Then Exit Function
    Whole_Number_Argument = Whole_Number_In(block(1, 1), whole)
End Function

Private Function Is_One_Cell(ByRef block As Variant) As Boolean
    If Not IsArray(block) Then Exit Function
    Is_One_Cell = UBound(block, 1) = 1 And UBound(block, 2) = 1
End Function

' True when the argument is one row or one column of at least one cell, with its n cells in
' elements(0 To n - 1) and by_row telling which.
Private Function Series_Elements(ByVal argument As Variant, ByRef elements() As Variant, _
                              ByRef n As Long, ByRef by_row As Boolean) As Boolean
    Dim block As Variant
    Dim k As Long
    block = Cells_Of(argument)
    If Not IsArray(block) Then Exit Function
    by_row = UBound(block, 1) = 1
    If by_row Then
        n = UBound(block, 2)
    ElseIf UBound(block, 2) = 1 Then
        n = UBound(block, 1)
    Else
        Exit Function
    End If
    ReDim elements(0 To n - 1)
    For k = 1 To n
        If by_row Then elements(k - 1) = block(1, k) Else elements(k - 1) = block(k, 1)
    Next k
    Series_Elements = True
End Function

' True, with x(0 To n - 1) set, when every one of the n cells holds a number.
Private Function Numbers_In(ByRef elements() As Variant, ByRef x() As Double) As Boolean
    Dim k As Long
    ReDim x(LBound(elements) To UBound(elements))
    For k = LBound(elements) To UBound(elements)
        If Not Number_In(elements(k), x(k)) Then Exit Function
    Next k
    Numbers_In = True
End Function

' True, with wholes(0 To n - 1) set, when every one of the n cells holds a whole number in 32
' bits.
Private Function Whole_Numbers_In(ByRef elements() As Variant, ByRef wholes() As Long) As Boolean
    Dim k As Long
    ReDim wholes(LBound(elements) To UBound(elements))
    For k = LBound(elements) To UBound(elements)
        If Not Whole_Number_In(elements(k), wholes(k)) Then Exit Function
    Next k
    Whole_Numbers_In = True
End Function

' True when a and b are series of numbers of the same length n, in x and y; by_row is a's
' orientation.
Private Function Two_Series_In(ByVal a As Variant, ByVal b As Variant, ByRef x() As Double, _
                               ByRef y() As Double, ByRef n As Long, _
                               ByRef by_row As Boolean) As Boolean
    Dim elements_a() As Variant, elements_b() As Variant
    Dim n_b As Long
    Dim b_by_row As Boolean
    If Not Series_Elements(a, elements_a, n, by_row) Then Exit Function
    If Not Series_Elements(b, elements_b, n_b, b_by_row) Then Exit Function
    If n_b <> n Then Exit Function
    If Not Numbers_In(elements_a, x) Then Exit Function
    Two_Series_In = Numbers_In(elements_b, y)
End Function

' True when k is a series of whole numbers in 32 bits and x a series of numbers of the same
' length n, in wholes and values; by_row is k's orientation.
Private Function Mixed_Series_In(ByVal k As Variant, ByVal x As Variant, _
                                 ByRef wholes() As Long, ByRef values() As Double, _
                                 ByRef n As Long, ByRef by_row As Boolean) As Boolean
    Dim elements_k() As Variant, elements_x() As Variant
    Dim n_x As Long
    Dim x_by_row As Boolean
    If Not Series_Elements(k, elements_k, n, by_row) Then Exit Function
    If Not Series_Elements(x, elements_x, n_x, x_by_row) Then Exit Function
    If n_x <> n Then Exit Function
    If Not Whole_Numbers_In(elements_k, wholes) Then Exit Function
    Mixed_Series_In = Numbers_In(elements_x, values)
End Function

' The element-wise sums a + b of two series of numbers of the same length, computed by the
' staged routine on the DLL's private copies, in sums, and the mean that routine returns in
' mean; by_row is a's orientation. False, with nothing called, for any other arguments.
Private Function Staged_Sums(ByVal a As Variant, ByVal b As Variant, ByRef sums() As Double, _
                             ByRef mean As Double, ByRef by_row As Boolean) As Boolean
    Dim x() As Double, y() As Double
    Dim n As Long
    If Not Two_Series_In(a, b, x, y, n, by_row) Then Exit Function
    ReDim sums(0 To n - 1)
    Cellkits_Load
    mean = C_Vector_Main(x(0), y(0), sums(0), n)
    Staged_Sums = True
End Function

' The element-wise sums k + x of a series of whole numbers and a series of numbers of the same
' length, in sums, and their mean as the mixed routine writes it in mean; by_row is k's
' orientation. False, with nothing called, for any other arguments.
Private Function Mixed_Sums(ByVal k As Variant, ByVal x As Variant, ByRef sums() As Double, _
                            ByRef mean As Double, ByRef by_row As Boolean) As Boolean
    Dim wholes() As Long
    Dim values() As Double
    Dim n As Long
    If Not Mixed_Series_In(k, x, wholes, values, n, by_row) Then Exit Function
    ReDim sums(0 To n - 1)
    Cellkits_Load
    Calculations_with_Columns wholes(0), values(0), n, sums(0), mean
    Mixed_Sums = True
End Function

' True when the argument is a block of R x C numbers, R, C >= 1, with M dimensioned
' (0 To R, 0 To C + spare_columns) and element (i, j) of the block in M(i, j): the layout the
' matrix routines take from M(1, 1).
Private Function Matrix_In(ByVal argument As Variant, ByVal spare_columns As Long, _
                           ByRef M() As Double, ByRef R As Long, ByRef C As Long) As Boolean
    Dim block As Variant
    Dim i As Long, j As Long
    block = Cells_Of(argument)
    If Not IsArray(block) Then Exit Function
    R = UBound(block, 1)
    C = UBound(block, 2)
    ReDim M(0 To R, 0 To C + spare_columns)
    For i = 1 To R
        For j = 1 To C
            If Not Number_In(block(i, j), M(i, j)) Then Exit Function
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
        If by_row Then result(1, k + 1) = Result_Cell(x(k)) Else result(k + 1, 1) = Result_Cell(x(k))
    Next k
    Series_Result = result
End Function
