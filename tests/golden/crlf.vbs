Option Explicit
' A script with CR LF line ends.
Dim total, i
total = 0
For i = 1 To 10
  total = total + i * 2.5
Next
WScript.Echo "Sum: " & total & " ""quoted"""
Set obj = CreateObject("Scripting.FileSystemObject")
obj.Name = .5 : Rem not a comment
If total > 1,000 Then MsgBox "big"
