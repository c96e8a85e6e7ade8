Attribute VB_Name = "cellkits_library"
' cellkits: a Declare for every routine of the ten cellkits DLLs, and the loader that finds them.
'
' Call Cellkits_Load once before the first call into a DLL; the worksheet functions of module
' cellkits_functions do so themselves. It loads every DLL by its full path from Cellkits_Folder:
' CK_DLL_FOLDER when that is set, otherwise the workbook's own folder plus win32\ (32-bit Office)
' or win64\ (64-bit Office), as the cellkits zip unpacks. The Declares below name each DLL by its
' file name only, and Windows binds a file name to the DLL of that name already loaded in the
' process: after Cellkits_Load they reach the DLLs of that folder, with no "File not found" (53)
' and no DLL of the other bitness (48). A DLL that cannot be loaded raises CK_LOAD_ERROR, whose
' description names the file and the folder searched; so does a DLL of that name that the Excel
' process already holds from another folder (another workbook's), which the Declares would
' reach instead, naming both folders. On a Mac, Cellkits_Load raises CK_LOAD_ERROR at once: the
' DLLs are Windows-only.
'
' Every Declare names its entry point in an Alias, spelled as the DLL exports it. The VBA editor
' re-cases an identifier throughout the project whenever a declaration of the same name with
' other case appears (a variable h_l_water, say), and without an Alias the entry point looked up
' would be the re-cased name, which the DLL does not export (error 453); an Alias is a string,
' which the editor never re-cases.
'
' How the arguments cross: numbers ByVal As Double, counts ByVal As Long, series and matrices
' ByRef, by their first element. A matrix of R rows and C columns sits in a Double array
' dimensioned (0 To R, 0 To C), filled in rows 1 To R and columns 1 To C and passed by its
' element (1, 1): VBA stores an array column by column, so the DLL sees each column of R numbers
' followed by one spare element (row 0 of the next column), the layout every matrix routine takes.
'
' The module is private to its VBA project: its routines are for the project's macros and do not
' clutter Excel's macro list or function list.
Option Explicit
Option Private Module

' The one place that says where the DLLs are: a full folder path, or "" for the workbook's own
' folder plus win32\ or win64\.
Public Const CK_DLL_FOLDER As String = ""

' The error Cellkits_Load raises when a DLL cannot be loaded.
Public Const CK_LOAD_ERROR As Long = vbObjectError + 513

' The ten DLLs, loaded in this order.
' ---- generated: DLL list (hosts/vba/generate_lists.py) ----
Private Const CK_LIBRARIES As String = "arithkit seqstatkit rangestatkit stagedsumkit " & _
    "mixsumkit solvekit echosolvekit gridstatkit sinkfundkit enthalpykit"
' ---- end of generated DLL list ----

' The bitness of this Office, which is the bitness its DLLs must have.
#If Win64 Then
Private Const CK_BITS As String = "64"
#Else
Private Const CK_BITS As String = "32"
#End If

' What LoadLibraryW reports through Err.LastDllError.
Private Const ERROR_FILE_NOT_FOUND As Long = 2
Private Const ERROR_PATH_NOT_FOUND As Long = 3
Private Const ERROR_MOD_NOT_FOUND As Long = 126
Private Const ERROR_BAD_EXE_FORMAT As Long = 193

' Set once the ten DLLs are loaded; a reset of the VBA project clears it, and loading again only
' adds a reference to the DLLs already loaded.
Private loaded As Boolean

' The bytes of a Double read as two Longs, to examine its exponent with integer operations only.
Private Type Double_Value
    x As Double
End Type
Private Type Double_Words
    low_word As Long
    high_word As Long
End Type

#If VBA7 Then

' The loader's own calls into Windows. The W forms take paths as UTF-16 (StrPtr), so a folder
' name in any script loads. GetModuleHandleW with a bare file name finds the module of that name
' the process already holds, the one a Declare would bind to; GetModuleFileNameW tells the file
' it was loaded from.
Private Declare PtrSafe Function LoadLibraryW Lib "kernel32" _
    Alias "LoadLibraryW" (ByVal file_path As LongPtr) As LongPtr
Private Declare PtrSafe Function FreeLibrary Lib "kernel32" _
    Alias "FreeLibrary" (ByVal module As LongPtr) As Long
Private Declare PtrSafe Function GetModuleHandleW Lib "kernel32" _
    Alias "GetModuleHandleW" (ByVal file_name As LongPtr) As LongPtr
Private Declare PtrSafe Function GetModuleFileNameW Lib "kernel32" _
    Alias "GetModuleFileNameW" (ByVal module As LongPtr, ByVal file_path As LongPtr, _
                                ByVal size As Long) As Long

#Else

' Office 2007 and earlier, always 32-bit: the same declarations without PtrSafe.
Private Declare Function LoadLibraryW Lib "kernel32" _
    Alias "LoadLibraryW" (ByVal file_path As Long) As Long
Private Declare Function FreeLibrary Lib "kernel32" _
    Alias "FreeLibrary" (ByVal module As Long) As Long
Private Declare Function GetModuleHandleW Lib "kernel32" _
    Alias "GetModuleHandleW" (ByVal file_name As Long) As Long
Private Declare Function GetModuleFileNameW Lib "kernel32" _
    Alias "GetModuleFileNameW" (ByVal module As Long, ByVal file_path As Long, _
                                ByVal size As Long) As Long

#End If

' ---- generated: Declares (hosts/vba/generate_lists.py) ----
#If VBA7 Then

' arithkit: two-number arithmetic.
' a + b.
Public Declare PtrSafe Function calculate_sum Lib "arithkit.dll" Alias "calculate_sum" _
    (ByVal a As Double, ByVal b As Double) As Double
' a - b.
Public Declare PtrSafe Function calculate_difference Lib "arithkit.dll" _
    Alias "calculate_difference" (ByVal a As Double, ByVal b As Double) As Double
' a raised to the power b, correctly rounded: a negative base with a non-integer exponent gives a
' NaN, 0 to a negative power an infinity.
Public Declare PtrSafe Function calculate_exponential Lib "arithkit.dll" _
    Alias "calculate_exponential" (ByVal a As Double, ByVal b As Double) As Double

' seqstatkit: series sum and mean.
' c[i] = a[i] + b[i] for the n elements i = 0 to n - 1.
Public Declare PtrSafe Sub Calculate_Vector_Sum Lib "seqstatkit.dll" _
    Alias "Calculate_Vector_Sum" _
    (ByRef a As Double, ByRef b As Double, ByRef c As Double, ByVal n As Long)
' The mean of the n elements of x, summed in order; a NaN when n < 1.
Public Declare PtrSafe Function Calculate_Vector_Average Lib "seqstatkit.dll" _
    Alias "Calculate_Vector_Average" (ByRef x As Double, ByVal n As Long) As Double

' rangestatkit: column sum and mean.
' seqstatkit's Calculate_Vector_Sum under a column name: c[i] = a[i] + b[i] for i = 0 to n - 1.
Public Declare PtrSafe Sub Compute_ADD_Column Lib "rangestatkit.dll" Alias "Compute_ADD_Column" _
    (ByRef a As Double, ByRef b As Double, ByRef c As Double, ByVal n As Long)
' seqstatkit's Calculate_Vector_Average under a column name: the mean of the n elements of x.
Public Declare PtrSafe Function Compute_AVG_Column Lib "rangestatkit.dll" _
    Alias "Compute_AVG_Column" (ByRef x As Double, ByVal n As Long) As Double

' stagedsumkit: staged series sum and mean.
' c[i] = a[i] + b[i] for i = 0 to n - 1, computed on private copies; returns the mean of those sums.
Public Declare PtrSafe Function C_Vector_Main Lib "stagedsumkit.dll" Alias "C_Vector_Main" _
    (ByRef a As Double, ByRef b As Double, ByRef c As Double, ByVal n As Long) As Double

' mixsumkit: integer plus real series.
' c[i] = k[i] + x[i] for i = 0 to n - 1, k a series of 32-bit whole numbers and x one of doubles;
' the mean of those sums in *mean.
Public Declare PtrSafe Sub Calculations_with_Columns Lib "mixsumkit.dll" _
    Alias "Calculations_with_Columns" _
    (ByRef k As Long, ByRef x As Double, ByVal n As Long, ByRef c As Double, ByRef mean As Double)

' solvekit: linear system of a worksheet array, solved in place.
' The augmented system in the R x C block of M (column-major, column stride R + 1), reduced in place
' by Gauss-Jordan elimination in the textbook order: the diagonal element is the pivot unless it is
' exactly zero.
Public Declare PtrSafe Sub GJ_Elimination_Main Lib "solvekit.dll" Alias "GJ_Elimination_Main" _
    (ByRef M As Double, ByVal R As Long, ByVal C As Long)
' The same, but each column's pivot is its element of the largest magnitude at or below the
' diagonal, that row exchanged in first.
Public Declare PtrSafe Sub GJ_Elimination_Pivoted Lib "solvekit.dll" _
    Alias "GJ_Elimination_Pivoted" (ByRef M As Double, ByVal R As Long, ByVal C As Long)

' echosolvekit: linear system of a worksheet array, solved in place and printed.
' The augmented system reduced as solvekit's GJ_Elimination_Main does, the reduced matrix also
' printed to the standard output of the process (which Office does not show).
' Declared as GJ_Elimination_Main_Echo: an earlier library exports GJ_Elimination_Main too.
Public Declare PtrSafe Sub GJ_Elimination_Main_Echo Lib "echosolvekit.dll" _
    Alias "GJ_Elimination_Main" (ByRef M As Double, ByVal R As Long, ByVal C As Long)

' gridstatkit: table statistics.
' In the R x C block of M (column-major, column stride R + 1): each row's total of all its elements
' but the last, written into the last.
Public Declare PtrSafe Sub Compute_ADD_Column_Matrix Lib "gridstatkit.dll" _
    Alias "Compute_ADD_Column_Matrix" (ByRef M As Double, ByVal R As Long, ByVal C As Long)
' The mean of each of the C columns of the R x C block of M (column-major, column stride R + 1), in
' avg[0] to avg[C - 1].
Public Declare PtrSafe Sub Compute_AVG_Column_Matrix Lib "gridstatkit.dll" _
    Alias "Compute_AVG_Column_Matrix" _
    (ByRef M As Double, ByVal R As Long, ByVal C As Long, ByRef avg As Double)

' sinkfundkit: sinking-fund payment and accumulation schedule.
' The payment per period that accumulates FV after n periods at rate i per period.
Public Declare PtrSafe Function Annuity_Amount Lib "sinkfundkit.dll" Alias "Annuity_Amount" _
    (ByVal FV As Double, ByVal i As Double, ByVal n As Long) As Double
' The schedule of payment P at rate i over n periods: the interest earned in period m and the
' balance at its end in interest[m] and total[m], m = 1 to n (both hold n + 1 elements).
Public Declare PtrSafe Sub Annuity_Payout Lib "sinkfundkit.dll" Alias "Annuity_Payout" _
    (ByVal i As Double, ByVal n As Long, ByVal P As Double, ByRef interest As Double, _
    ByRef total As Double)
' kept for macros that declare it; does nothing observable.
Public Declare PtrSafe Sub Annuity_Payout1 Lib "sinkfundkit.dll" Alias "Annuity_Payout1" _
    (ByVal i As Double, ByVal n As Long, ByVal P As Double)

' enthalpykit: molar enthalpy change from 25.0 degrees C to T, in kJ/mol.
' Molar enthalpy change of liquid water from 25 degrees C to T degrees C, in kJ/mol.
Public Declare PtrSafe Function H_L_Water Lib "enthalpykit.dll" Alias "H_L_Water" _
    (ByVal T As Double) As Double
' Molar enthalpy change of water vapour from 25 degrees C to T degrees C, in kJ/mol.
Public Declare PtrSafe Function H_V_Water Lib "enthalpykit.dll" Alias "H_V_Water" _
    (ByVal T As Double) As Double
' Molar enthalpy change of liquid ethanol from 25 degrees C to T degrees C, in kJ/mol.
Public Declare PtrSafe Function H_L_Ethanol Lib "enthalpykit.dll" Alias "H_L_Ethanol" _
    (ByVal T As Double) As Double
' Molar enthalpy change of ethanol vapour from 25 degrees C to T degrees C, in kJ/mol.
Public Declare PtrSafe Function H_V_Ethanol Lib "enthalpykit.dll" Alias "H_V_Ethanol" _
    (ByVal T As Double) As Double

#Else
' Office 2007 and earlier, always 32-bit: the same declarations without PtrSafe.

' arithkit: two-number arithmetic.
' a + b.
Public Declare Function calculate_sum Lib "arithkit.dll" Alias "calculate_sum" _
    (ByVal a As Double, ByVal b As Double) As Double
' a - b.
Public Declare Function calculate_difference Lib "arithkit.dll" Alias "calculate_difference" _
    (ByVal a As Double, ByVal b As Double) As Double
' a raised to the power b, correctly rounded: a negative base with a non-integer exponent gives a
' NaN, 0 to a negative power an infinity.
Public Declare Function calculate_exponential Lib "arithkit.dll" Alias "calculate_exponential" _
    (ByVal a As Double, ByVal b As Double) As Double

' seqstatkit: series sum and mean.
' c[i] = a[i] + b[i] for the n elements i = 0 to n - 1.
Public Declare Sub Calculate_Vector_Sum Lib "seqstatkit.dll" Alias "Calculate_Vector_Sum" _
    (ByRef a As Double, ByRef b As Double, ByRef c As Double, ByVal n As Long)
' The mean of the n elements of x, summed in order; a NaN when n < 1.
Public Declare Function Calculate_Vector_Average Lib "seqstatkit.dll" _
    Alias "Calculate_Vector_Average" (ByRef x As Double, ByVal n As Long) As Double

' rangestatkit: column sum and mean.
' seqstatkit's Calculate_Vector_Sum under a column name: c[i] = a[i] + b[i] for i = 0 to n - 1.
Public Declare Sub Compute_ADD_Column Lib "rangestatkit.dll" Alias "Compute_ADD_Column" _
    (ByRef a As Double, ByRef b As Double, ByRef c As Double, ByVal n As Long)
' seqstatkit's Calculate_Vector_Average under a column name: the mean of the n elements of x.
Public Declare Function Compute_AVG_Column Lib "rangestatkit.dll" Alias "Compute_AVG_Column" _
    (ByRef x As Double, ByVal n As Long) As Double

' stagedsumkit: staged series sum and mean.
' c[i] = a[i] + b[i] for i = 0 to n - 1, computed on private copies; returns the mean of those sums.
Public Declare Function C_Vector_Main Lib "stagedsumkit.dll" Alias "C_Vector_Main" _
    (ByRef a As Double, ByRef b As Double, ByRef c As Double, ByVal n As Long) As Double

' mixsumkit: integer plus real series.
' c[i] = k[i] + x[i] for i = 0 to n - 1, k a series of 32-bit whole numbers and x one of doubles;
' the mean of those sums in *mean.
Public Declare Sub Calculations_with_Columns Lib "mixsumkit.dll" _
    Alias "Calculations_with_Columns" _
    (ByRef k As Long, ByRef x As Double, ByVal n As Long, ByRef c As Double, ByRef mean As Double)

' solvekit: linear system of a worksheet array, solved in place.
' The augmented system in the R x C block of M (column-major, column stride R + 1), reduced in place
' by Gauss-Jordan elimination in the textbook order: the diagonal element is the pivot unless it is
' exactly zero.
Public Declare Sub GJ_Elimination_Main Lib "solvekit.dll" Alias "GJ_Elimination_Main" _
    (ByRef M As Double, ByVal R As Long, ByVal C As Long)
' The same, but each column's pivot is its element of the largest magnitude at or below the
' diagonal, that row exchanged in first.
Public Declare Sub GJ_Elimination_Pivoted Lib "solvekit.dll" Alias "GJ_Elimination_Pivoted" _
    (ByRef M As Double, ByVal R As Long, ByVal C As Long)

' echosolvekit: linear system of a worksheet array, solved in place and printed.
' The augmented system reduced as solvekit's GJ_Elimination_Main does, the reduced matrix also
' printed to the standard output of the process (which Office does not show).
' Declared as GJ_Elimination_Main_Echo: an earlier library exports GJ_Elimination_Main too.
Public Declare Sub GJ_Elimination_Main_Echo Lib "echosolvekit.dll" Alias "GJ_Elimination_Main" _
    (ByRef M As Double, ByVal R As Long, ByVal C As Long)

' gridstatkit: table statistics.
' In the R x C block of M (column-major, column stride R + 1): each row's total of all its elements
' but the last, written into the last.
Public Declare Sub Compute_ADD_Column_Matrix Lib "gridstatkit.dll" _
    Alias "Compute_ADD_Column_Matrix" (ByRef M As Double, ByVal R As Long, ByVal C As Long)
' The mean of each of the C columns of the R x C block of M (column-major, column stride R + 1), in
' avg[0] to avg[C - 1].
Public Declare Sub Compute_AVG_Column_Matrix Lib "gridstatkit.dll" _
    Alias "Compute_AVG_Column_Matrix" _
    (ByRef M As Double, ByVal R As Long, ByVal C As Long, ByRef avg As Double)

' sinkfundkit: sinking-fund payment and accumulation schedule.
' The payment per period that accumulates FV after n periods at rate i per period.
Public Declare Function Annuity_Amount Lib "sinkfundkit.dll" Alias "Annuity_Amount" _
    (ByVal FV As Double, ByVal i As Double, ByVal n As Long) As Double
' The schedule of payment P at rate i over n periods: the interest earned in period m and the
' balance at its end in interest[m] and total[m], m = 1 to n (both hold n + 1 elements).
Public Declare Sub Annuity_Payout Lib "sinkfundkit.dll" Alias "Annuity_Payout" _
    (ByVal i As Double, ByVal n As Long, ByVal P As Double, ByRef interest As Double, _
    ByRef total As Double)
' kept for macros that declare it; does nothing observable.
Public Declare Sub Annuity_Payout1 Lib "sinkfundkit.dll" Alias "Annuity_Payout1" _
    (ByVal i As Double, ByVal n As Long, ByVal P As Double)

' enthalpykit: molar enthalpy change from 25.0 degrees C to T, in kJ/mol.
' Molar enthalpy change of liquid water from 25 degrees C to T degrees C, in kJ/mol.
Public Declare Function H_L_Water Lib "enthalpykit.dll" Alias "H_L_Water" _
    (ByVal T As Double) As Double
' Molar enthalpy change of water vapour from 25 degrees C to T degrees C, in kJ/mol.
Public Declare Function H_V_Water Lib "enthalpykit.dll" Alias "H_V_Water" _
    (ByVal T As Double) As Double
' Molar enthalpy change of liquid ethanol from 25 degrees C to T degrees C, in kJ/mol.
Public Declare Function H_L_Ethanol Lib "enthalpykit.dll" Alias "H_L_Ethanol" _
    (ByVal T As Double) As Double
' Molar enthalpy change of ethanol vapour from 25 degrees C to T degrees C, in kJ/mol.
Public Declare Function H_V_Ethanol Lib "enthalpykit.dll" Alias "H_V_Ethanol" _
    (ByVal T As Double) As Double

#End If
' ---- end of generated Declares ----

' Loads the ten DLLs from Cellkits_Folder, once. Raises CK_LOAD_ERROR, naming the file and the
' folder, when one cannot be loaded or when the process already holds a DLL of that name from
' another folder; on a Mac, where no Windows DLL can load, at once.
Public Sub Cellkits_Load()
#If Mac Then
    Err.Raise CK_LOAD_ERROR, "cellkits", "cellkits: the cellkits DLLs are Windows-only: " & _
        "Office for Mac cannot load them, so the cellkits routines and worksheet functions " & _
        "work only in Excel for Windows."
#Else
    Dim folder As String
    Dim names() As String
    Dim k As Long
    If loaded Then Exit Sub
    folder = Cellkits_Folder()
    names = Split(CK_LIBRARIES, " ")
    For k = LBound(names) To UBound(names)
        Load_Library folder, names(k) & ".dll"
    Next k
    loaded = True
#End If
End Sub

' The folder the DLLs are loaded from, ending in a backslash.
Public Function Cellkits_Folder() As String
    Dim folder As String
    folder = CK_DLL_FOLDER
    If Len(folder) = 0 Then
        If Len(ThisWorkbook.Path) = 0 Then
            Err.Raise CK_LOAD_ERROR, "cellkits", "cellkits: save the workbook first: the DLLs " & _
                "are loaded from the win" & CK_BITS & " folder beside it (or set CK_DLL_FOLDER " & _
                "in module cellkits_library)."
        End If
        If LCase$(Left$(ThisWorkbook.Path, 4)) = "http" Then
            Err.Raise CK_LOAD_ERROR, "cellkits", "cellkits: this workbook is opened from " & _
                ThisWorkbook.Path & ", not from a folder on this computer: set CK_DLL_FOLDER " & _
                "in module cellkits_library to the folder that holds the cellkits DLLs."
        End If
        folder = ThisWorkbook.Path & "\win" & CK_BITS
    End If
    If Right$(folder, 1) <> "\" Then folder = folder & "\"
    Cellkits_Folder = folder
End Function

' True when x is neither a NaN nor an infinity, that is when the 11 exponent bits below the sign
' in its high word are not all ones. The bits are read through LSet as two Longs, so that no
' floating-point operation ever touches the value: VBA raises Overflow on some operations with
' an infinity or a NaN, and how it compares a NaN with itself is nothing to build on.
Public Function Cellkits_Is_Finite(ByVal x As Double) As Boolean
    Dim bits As Double_Value
    Dim words As Double_Words
    bits.x = x
    LSet words = bits
    Cellkits_Is_Finite = (words.high_word And &H7FF00000) <> &H7FF00000
End Function

' Loads folder & file_name by its full path, or raises CK_LOAD_ERROR saying why it cannot. A
' Declare names the DLL by its file name only and binds to the module of that name the process
' already holds, wherever that came from: when another workbook's Cellkits_Load loaded it from
' another folder, loading this folder's file as well would leave the Declares calling the other
' one. So a second module of that name is let go again and the error names both folders.
Private Sub Load_Library(ByVal folder As String, ByVal file_name As String)
#If VBA7 Then
    Dim held As LongPtr, own As LongPtr
#Else
    Dim held As Long, own As Long
#End If
    Dim full_path As String
    Dim windows_error As Long
    full_path = folder & file_name
    held = GetModuleHandleW(StrPtr(file_name))
    own = LoadLibraryW(StrPtr(full_path))
    If own = 0 Then
        windows_error = Err.LastDllError
        Err.Raise CK_LOAD_ERROR, "cellkits", Load_Failure(folder, file_name, windows_error)
    End If
    If held = 0 Or held = own Then Exit Sub
    FreeLibrary own
    Err.Raise CK_LOAD_ERROR, "cellkits", Held_Elsewhere(folder, file_name, Held_Path(file_name))
End Sub

' The full path of the file that the process's module named file_name was loaded from.
Private Function Held_Path(ByVal file_name As String) As String
#If VBA7 Then
    Dim held As LongPtr
#Else
    Dim held As Long
#End If
    Const MOST_CHARACTERS As Long = 32768
    Dim buffer As String
    Dim length As Long
    held = GetModuleHandleW(StrPtr(file_name))
    buffer = String$(MOST_CHARACTERS, vbNullChar)
    length = GetModuleFileNameW(held, StrPtr(buffer), MOST_CHARACTERS)
    Held_Path = Left$(buffer, length)
End Function

' The message for a DLL that LoadLibraryW refused with windows_error. Windows answers
' ERROR_MOD_NOT_FOUND both for a file that is not there and for a DLL it needs that is not there.
Private Function Load_Failure(ByVal folder As String, ByVal file_name As String, _
                              ByVal windows_error As Long) As String
    Select Case windows_error
    Case ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND
        Load_Failure = "cellkits: " & file_name & " is not in " & folder & ". " & Unpack_Hint()
    Case ERROR_MOD_NOT_FOUND
        Load_Failure = "cellkits: " & folder & file_name & " is missing, or a DLL it needs " & _
            "is missing. " & Unpack_Hint()
    Case ERROR_BAD_EXE_FORMAT
        Load_Failure = "cellkits: " & folder & file_name & " is not a " & CK_BITS & _
            "-bit DLL, and this Office is " & CK_BITS & "-bit: use the DLLs of the win" & _
            CK_BITS & " folder of the cellkits zip."
    Case Else
        Load_Failure = "cellkits: " & folder & file_name & " cannot be loaded (Windows " & _
            "error " & windows_error & ")."
    End Select
End Function

' What to do about a DLL that is not where it is looked for.
Private Function Unpack_Hint() As String
    Unpack_Hint = "Unpack the cellkits zip in the workbook's folder, or set CK_DLL_FOLDER in " & _
        "module cellkits_library to the folder that holds the " & CK_BITS & "-bit DLLs."
End Function

' The message for a DLL that the process already holds from another folder than this one.
Private Function Held_Elsewhere(ByVal folder As String, ByVal file_name As String, _
                                ByVal held_path As String) As String
    Held_Elsewhere = "cellkits: this Excel already uses " & file_name & " from " & _
        Left$(held_path, InStrRev(held_path, "\")) & ", loaded for another workbook, and " & _
        "would call that one instead of the one in " & folder & ". Windows keeps one DLL of a " & _
        "name per Excel process: open workbooks that use other cellkits folders in another " & _
        "Excel process, or set CK_DLL_FOLDER in module cellkits_library of each workbook to " & _
        "one folder."
End Function
