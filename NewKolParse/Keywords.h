// The reserved words of the two languages, in upper case.
#pragma once

#include <array>
#include <string_view>

namespace NewKolParse {

// The words are not in strict alphabetical order (NEXT stands before NEW), so a binary search over
// this array could miss entries. The size is written out: change it with the list, since a missing
// word would leave an empty entry at the end and an extra one does not compile.
inline constexpr std::array<std::string_view, 39> VBScriptKeywords = {
    "CALL", "CASE", "CLASS", "CONST", "DIM", "DO", "EACH", "ELSE", "END", "ERASE",
    "ERROR", "EXECUTE", "EXECUTEGLOBAL", "EXIT", "EXPLICIT", "FOR", "FUNCTION", "GET", "IF", "LET",
    "LOOP", "NEXT", "NEW", "ON", "OPTION", "PRIVATE", "PROPERTY", "PUBLIC", "RANDOMIZE", "REDIM",
    "REM", "RESUME", "SELECT", "SET", "SUB", "THEN", "WEND", "WHILE", "WITH",
};

// Two alphabetical runs follow each other, AND to XOR and then ABSOLUTE to WRITEONLY, with AT and
// ON at the end, so the array as a whole is unsorted. No word appears twice.
inline constexpr std::array<std::string_view, 106> PascalKeywords = {
    "AND", "ARRAY", "AS", "ASM", "BEGIN", "CASE", "CLASS", "CONST", "CONSTRUCTOR", "DESTRUCTOR",
    "DISPINTERFACE", "DIV", "DO", "DOWNTO", "ELSE", "END", "EXCEPT", "EXPORTS", "FILE", "FINALIZATION",
    "FINALLY", "FOR", "FUNCTION", "GOTO", "IF", "IMPLEMENTATION", "IN", "INHERITED", "INITIALIZATION", "INLINE",
    "INTERFACE", "IS", "LABEL", "LIBRARY", "MOD", "NIL", "NOT", "OBJECT", "OF", "OR",
    "OUT", "PACKED", "PROCEDURE", "PROGRAM", "PROPERTY", "RAISE", "RECORD", "REPEAT", "RESOURCESTRING", "SET",
    "SHL", "SHR", "STRING", "THEN", "THREADVAR", "TO", "TRY", "TYPE", "UNIT", "UNTIL",
    "USES", "VAR", "WHILE", "WITH", "XOR", "ABSOLUTE", "ABSTRACT", "ASSEMBLER", "AUTOMATED", "CDECL",
    "CONTAINS", "DEFAULT", "DISPID", "DYNAMIC", "EXPORT", "EXTERNAL", "FAR", "FORWARD", "IMPLEMENTS", "INDEX",
    "MESSAGE", "NAME", "NEAR", "NODEFAULT", "OVERLOAD", "OVERRIDE", "PACKAGE", "PASCAL", "PRIVATE", "PROTECTED",
    "PUBLIC", "PUBLISHED", "READ", "READONLY", "REGISTER", "REINTRODUCE", "REQUIRES", "RESIDENT", "SAFECALL", "STDCALL",
    "STORED", "VIRTUAL", "WRITE", "WRITEONLY", "AT", "ON",
};

} // namespace NewKolParse
