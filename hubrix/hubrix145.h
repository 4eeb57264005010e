/* hubrix145: the utility library's exports, callable from C, C++, python3's ctypes and the
 * interpreter's DLL calls.
 *
 * How values cross (what a Visual Basic Declare caller sees):
 * - A by-value String is a pointer to ANSI (here UTF-8) bytes ending in a zero byte; a BSTR's
 *   32-bit byte length stands in front of them. A by-reference String is a BSTR* whose old value
 *   an export frees (SysFreeString of this library) before it stores the new one.
 * - String results are BSTRs of bytes made by this library, NULL for the empty text; the caller
 *   owns them.
 * - Boolean results are 16-bit, True = -1, False = 0 (the few that answer 1 say so). Boolean and
 *   Integer arguments count by their low 16 bits.
 * - A Variant result is filled into the caller's 16-byte VARIANT, passed as the hidden first
 *   parameter `result`, and that pointer is returned.
 * - "Long" values that carry an address or a handle are pointer-sized (intptr_t).
 * There is one calling convention on this platform; WriteF and StrSplitCDecl take C varargs.
 *
 * In C++ everything is declared inside namespace hubrix (the symbols keep their C names).
 */
#ifndef HUBRIX145_H
#define HUBRIX145_H

#include <stdint.h>

#ifdef __cplusplus
namespace hubrix {
extern "C" {
#endif

#if defined(HUBRIX_BUILDING)
#define HUBRIX_API __attribute__((visibility("default")))
#else
#define HUBRIX_API
#endif

/* A BSTR points at its bytes: a 32-bit byte length stands in front of them and two zero bytes
 * follow. Wide BSTRs hold UTF-16 units (char16_t) in the same frame. */
typedef char* BSTR;
typedef int16_t VARIANT_BOOL;
typedef uint16_t VARTYPE;

typedef struct SAFEARRAYBOUND {
    uint32_t cElements;
    int32_t lLbound;
} SAFEARRAYBOUND;

/* Bounds are stored last dimension first, as rgsabound[0] is the rightmost index. */
typedef struct SAFEARRAY {
    uint16_t cDims;
    uint16_t fFeatures;
    uint32_t cbElements;
    uint32_t cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
} SAFEARRAY;

/* 16 bytes: the type word, three reserved words, the value at offset 8. */
typedef struct VARIANT {
    VARTYPE vt;
    uint16_t wReserved1;
    uint16_t wReserved2;
    uint16_t wReserved3;
    union {
        int64_t llVal;
        int32_t lVal;
        int16_t iVal;
        int8_t cVal;
        uint8_t bVal;
        float fltVal;
        double dblVal;
        double date;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        SAFEARRAY* parray;
        SAFEARRAY** pparray;
        BSTR* pbstrVal;
        struct VARIANT* pvarVal;
        void* byref;
    };
} VARIANT;

/* ---- Conventions and identity ---------------------------------------------------------------- */
HUBRIX_API BSTR LibName(void);
HUBRIX_API int32_t LibVersion(void);
HUBRIX_API BSTR LibDate(void);
HUBRIX_API BSTR LibTime(void);
HUBRIX_API int16_t LibUnicode(void);
HUBRIX_API int32_t CheckNull(void);
HUBRIX_API int32_t GetPID(void);
HUBRIX_API int32_t GetError(void);
HUBRIX_API int32_t Beep(int32_t frequency, int32_t duration);

/* ---- BSTR, VARIANT and SAFEARRAY marshalling ------------------------------------------------- */
HUBRIX_API BSTR AToB(const char* text, int32_t limit);          /* a wide BSTR */
HUBRIX_API BSTR BToA(const BSTR wide, int32_t limit);
HUBRIX_API VARIANT* AToBV(VARIANT* result, const char* text);
HUBRIX_API VARIANT* AToAV(VARIANT* result, const char* text);
HUBRIX_API BSTR DToA(double value, int32_t decimals);
HUBRIX_API BSTR ANSIStr(const BSTR text);
HUBRIX_API BSTR CStrToVBStr(const char* text);
HUBRIX_API intptr_t VBStrToCStr(const char* text);
HUBRIX_API intptr_t CStrAlloc(int32_t size);
HUBRIX_API VARIANT_BOOL CStrFree(intptr_t address);
HUBRIX_API int32_t CStrLen(const char* text);
HUBRIX_API int32_t ANSIStrLen(const char* text);
HUBRIX_API int32_t SysLen(const BSTR text);
HUBRIX_API intptr_t StrCast(intptr_t value);
HUBRIX_API intptr_t LongCast(intptr_t value);
HUBRIX_API intptr_t GetStringPointer(const char* text);
HUBRIX_API VARIANT_BOOL IsUnicode(const BSTR text);
HUBRIX_API void FreeString(BSTR* variable);
HUBRIX_API VARIANT_BOOL FreeANSIStr(BSTR* variable);
HUBRIX_API VARIANT_BOOL EmptyVariant(VARIANT* variant);
HUBRIX_API VARIANT_BOOL IsValidVariant(const VARIANT* variant);
HUBRIX_API VARIANT_BOOL IsSet(const VARIANT* variant);
HUBRIX_API int32_t GetArrayDimensions(const VARIANT* variant);
HUBRIX_API int32_t GetArrayCount(const VARIANT* variant);
HUBRIX_API int32_t ElementCount(const VARIANT* variant);
HUBRIX_API VARIANT* CArray(VARIANT* result, const char* text, int32_t lower_bound);
HUBRIX_API VARIANT* CStrConv(VARIANT* result, BSTR* variable);
HUBRIX_API VARIANT* VariantArrayToSafeArray(VARIANT* result, VARIANT* first, int32_t count, int32_t lower_bound,
                                            int32_t* error);
HUBRIX_API BSTR GetVariantArray(const VARIANT* variant, int32_t a, int32_t b);
HUBRIX_API int32_t VariantToArray(const VARIANT* variant, SAFEARRAY** target, int32_t convert);

/* ---- Console ----------------------------------------------------------------------------------- */
HUBRIX_API intptr_t OpenConsole(void);
HUBRIX_API int32_t CloseConsole(void);
HUBRIX_API VARIANT_BOOL ConsoleOpen(void);
HUBRIX_API VARIANT_BOOL InNativeConsole(void);
HUBRIX_API intptr_t GetConsoleHandle(void);
HUBRIX_API int16_t SetConsoleHTML(int32_t flag);
HUBRIX_API VARIANT_BOOL Writes(const char* text);
HUBRIX_API VARIANT_BOOL WriteLn(const char* text);
HUBRIX_API VARIANT_BOOL WriteF(const char* format, ...) __attribute__((format(printf, 1, 2)));
HUBRIX_API BSTR ReadLn(int32_t maximum);
HUBRIX_API int16_t InKey(int32_t ignored);            /* 1 or 0 */
HUBRIX_API int16_t Pause(const char* message);        /* 1 after a key, -1 without a console */
HUBRIX_API int32_t Cls(void);
HUBRIX_API int32_t SetConsoleAttributes(int32_t foreground, int32_t background);
HUBRIX_API int32_t ClearConsoleAttributes(void);
HUBRIX_API VARIANT_BOOL setConsoleTitle(const char* text);
HUBRIX_API BSTR getConsoleTitle(void);
HUBRIX_API int32_t ShowConsole(void);
HUBRIX_API int32_t HideConsole(void);
HUBRIX_API int32_t SetConsoleVisible(int32_t flag);
HUBRIX_API VARIANT_BOOL IsConsoleVisible(void);
HUBRIX_API int16_t WhereX(void);
HUBRIX_API int16_t WhereY(void);
HUBRIX_API int32_t GotoXY(int32_t column, int32_t row);
HUBRIX_API int32_t SetCursorVisible(int32_t flag);
HUBRIX_API VARIANT_BOOL IsCursorVisible(void);
HUBRIX_API int32_t FlushConsole(void);
HUBRIX_API void PrintDebug(const char* text);
HUBRIX_API void ExitProgram(int32_t code) __attribute__((noreturn));

/* ---- Strings ----------------------------------------------------------------------------------- */
HUBRIX_API int32_t InStrI(const char* text, const char* find);
HUBRIX_API int32_t InStrWildcard(const char* text, const char* find);
HUBRIX_API int32_t InStrIWildcard(const char* text, const char* find);
HUBRIX_API int32_t InStrRev(const char* text, const char* find, int32_t start, int32_t compare);
HUBRIX_API int32_t InChr(const char* text, int32_t character);
HUBRIX_API int32_t InChrRev(const char* text, int32_t character);
HUBRIX_API int32_t InStrSet(const char* text, const char* set);
HUBRIX_API VARIANT_BOOL InStrSetBool(const char* text, const char* set);
HUBRIX_API int32_t StrCSpan(const char* text, const char* set);
HUBRIX_API int32_t InArray(const VARIANT* array, const VARIANT* find, int32_t ignore_case);
HUBRIX_API int32_t FindClosingBracket(const char* text, int32_t position);
HUBRIX_API int32_t MatchBrackets(const char* text, const char* open, const char* close);
HUBRIX_API VARIANT_BOOL IsAllChar(const char* text, const char* character);
HUBRIX_API BSTR Replace(const char* text, const char* find, const char* replacement);
HUBRIX_API BSTR ReplaceChar(const char* text, const char* find, const char* replacement);
HUBRIX_API BSTR StrRev(const char* text);
HUBRIX_API BSTR ReverseWords(const char* text);
HUBRIX_API BSTR LowerStr(const char* text);
HUBRIX_API BSTR UpperStr(const char* text);
HUBRIX_API void Lower(BSTR* variable);
HUBRIX_API void Upper(BSTR* variable);
HUBRIX_API BSTR Rot13(BSTR text);
HUBRIX_API BSTR ProperCase(BSTR text, int32_t word_mode);
HUBRIX_API BSTR MidCharStr(const char* text, const char* character, int32_t from_end);
HUBRIX_API BSTR MidStrStr(const char* text, const char* find, int32_t from_end);
HUBRIX_API BSTR InsertString(const char* text, const char* insert, int32_t position);
HUBRIX_API BSTR BracketStr(const char* text, int32_t position, int32_t inner);
HUBRIX_API BSTR CString(BSTR* variable, int32_t* error_position);
HUBRIX_API BSTR WordWrap(const char* text, int32_t width, int32_t* line_count);
HUBRIX_API BSTR AllocString(int32_t length, int32_t fill);
HUBRIX_API intptr_t FillString(char* text, const char* character);
HUBRIX_API BSTR StripL(BSTR* variable, const char* character);
HUBRIX_API BSTR StripLStr(BSTR* variable, const char* set);
HUBRIX_API BSTR StripR(BSTR* variable, const char* character);
HUBRIX_API BSTR StripRStr(BSTR* variable, const char* set);
HUBRIX_API VARIANT_BOOL SliceLeft(BSTR* variable, int32_t n);
HUBRIX_API void SwapStr(BSTR* a, BSTR* b);
HUBRIX_API BSTR AddString(BSTR* variable, const char* text);
HUBRIX_API BSTR AddBinaryString(BSTR* variable, const BSTR data, int32_t count);
HUBRIX_API BSTR AddHugeBinaryString(BSTR* a, BSTR* b, int32_t count, int16_t* error);
HUBRIX_API int32_t WordCount(const char* text);
HUBRIX_API int32_t CharCount(const char* text);

/* ---- BASIC-style binary strings ----------------------------------------------------------------
 * A Single crosses Mkf and MkfB as its 32 IEEE bits in an integer argument (one entry point with
 * Mkl, MklB). The Cv forms answer 0 (an empty Variant) for a text shorter than their width: a BSTR
 * of this library counts by its byte length, any other text by its C length. Mkv and Cvv carry
 * only values held in the 16 bytes themselves (references followed): a Variant whose value is a
 * pointer (a string, an array, an object) gives NULL or an empty Variant. */
HUBRIX_API BSTR Mki(int32_t value);
HUBRIX_API VARIANT* MkiB(VARIANT* result, int32_t value);
HUBRIX_API int16_t Cvi(const char* text);
HUBRIX_API BSTR Mkl(int32_t value);
HUBRIX_API BSTR Mkf(int32_t value);
HUBRIX_API VARIANT* MklB(VARIANT* result, int32_t value);
HUBRIX_API VARIANT* MkfB(VARIANT* result, int32_t value);
HUBRIX_API int32_t Cvl(const char* text);
HUBRIX_API float Cvf(const char* text);
HUBRIX_API BSTR Mkd(double value);
HUBRIX_API VARIANT* MkdB(VARIANT* result, double value);
HUBRIX_API double Cvd(const char* text);
HUBRIX_API BSTR Mkv(const VARIANT* value);
HUBRIX_API VARIANT* MkvB(VARIANT* result, const VARIANT* value);
HUBRIX_API VARIANT* Cvv(VARIANT* result, const char* text);
HUBRIX_API VARIANT* CvvB(VARIANT* result, const VARIANT* array);

/* ---- Declarations of the exports still to be built ----------------------------------------------
 * Provisional: each is settled by the change that builds it. */
/* ---- Splitting, joining, sorting and filtering ---------------------------------------------------
 * ArgFound and ArgVal match a key equal to the whole name. Wide and byte BSTR elements are both
 * read as text (the wide flags are accepted and need not be set). */
HUBRIX_API VARIANT* Tokenise(VARIANT* result, const char* text, const char* delimiters, int32_t lower_bound, int32_t mode);
HUBRIX_API SAFEARRAY* TokeniseStr(const char* text, const char* delimiters, int32_t lower_bound, int32_t mode);
HUBRIX_API int32_t GetArgs(const char* text, SAFEARRAY** string_array, int32_t lower_bound);
HUBRIX_API int32_t GetCGIArgs(const char* text, SAFEARRAY** string_array, int32_t lower_bound);
HUBRIX_API VARIANT* StrSplit(VARIANT* result, const char* text, const char* separator, int32_t lower_bound, int32_t ignore_case);
HUBRIX_API VARIANT* StrSplitCDecl(VARIANT* result, const char* text, const char* separator, int32_t lower_bound, int32_t ignore_case);
HUBRIX_API VARIANT* CSVSplit(VARIANT* result, const char* text, int32_t lower_bound, int32_t separator_character);
HUBRIX_API VARIANT* WordList(VARIANT* result, const char* text, int32_t lower_bound);
HUBRIX_API int16_t ArgFound(SAFEARRAY** string_array, const char* name, int32_t ignore_case, int32_t wide);
HUBRIX_API BSTR ArgVal(SAFEARRAY** string_array, const char* name, int32_t ignore_case, int32_t wide);
HUBRIX_API BSTR Join(VARIANT* array_variant, const char* separator, int32_t skip_empty);
HUBRIX_API VARIANT* Filter(VARIANT* result, VARIANT* array_variant, const char* match_text, int32_t include, int32_t ignore_case, int32_t lower_bound);
HUBRIX_API int16_t QSortStr(SAFEARRAY** string_array, int32_t descending, int32_t ignore_case, int32_t wide);
HUBRIX_API VARIANT* QSort(VARIANT* result, VARIANT* array_variant, int32_t descending, int32_t ignore_case);
HUBRIX_API VARIANT* QSortVal(VARIANT* result, VARIANT* array_variant, int32_t descending);

/* ---- Number conversion and bit operations ------------------------------------------------------
 * Byte arguments count by their low 8 bits, Integer ones by their low 16. Hex output is upper case. */
HUBRIX_API BSTR CharToHex(int32_t value);
HUBRIX_API BSTR IntToHex(int32_t value);
HUBRIX_API BSTR LongToHex(double value);               /* NULL outside the 32-bit range */
HUBRIX_API uint8_t HexToChar(const char* text);
HUBRIX_API int16_t HexToInt(const char* text);
HUBRIX_API double HexToLong(const char* text);
HUBRIX_API double HexToDouble(const char* text);
/* length 0: the BSTR's byte length; never read past a BSTR of this library. */
HUBRIX_API BSTR StrToHex(const BSTR data, int32_t length, int32_t line_width);
HUBRIX_API BSTR StringToHex(const char* text);
HUBRIX_API BSTR HexToStr(const char* hex_text, int32_t maximum_length);
/* Byte arrays of any lower bound; the replacement keeps it. */
HUBRIX_API int16_t StrToHexB(SAFEARRAY** byte_array, int32_t count, int32_t line_width);
HUBRIX_API int16_t HexToStrB(SAFEARRAY** byte_array);
HUBRIX_API BSTR BaseConv(int32_t value, int32_t base, int32_t width);
HUBRIX_API BSTR BaseConvDouble(double value, int32_t base);
HUBRIX_API int32_t ConvBase(const char* text, int32_t base);  /* 0 when past 32 bits (unsigned) */
HUBRIX_API BSTR CharToOctal(int32_t value);
HUBRIX_API int16_t OctalToChar(const char* text);
HUBRIX_API BSTR Bin8(int32_t value);
HUBRIX_API BSTR Bin16(int32_t value);
HUBRIX_API BSTR Bin32(int32_t value);
HUBRIX_API BSTR DecToBin(int32_t value, int32_t no_leading_zeros);
HUBRIX_API int32_t BinToDec(const char* text);          /* the first 32 binary digits */
HUBRIX_API int16_t DetectNumberBase(const char* text);
HUBRIX_API uint8_t ShlByte(int32_t value, int32_t count);
HUBRIX_API uint8_t ShrByte(int32_t value, int32_t count);
HUBRIX_API int16_t ShlInt(int32_t value, int32_t count);
HUBRIX_API int16_t ShrInt(int32_t value, int32_t count);
HUBRIX_API int32_t ShlLong(int32_t value, int32_t count);
HUBRIX_API int32_t ShrLong(int32_t value, int32_t count);
HUBRIX_API uint8_t RotlByte(int32_t value, int32_t count);
HUBRIX_API uint8_t RotrByte(int32_t value, int32_t count);
HUBRIX_API int16_t RotlInt(int32_t value, int32_t count);
HUBRIX_API int16_t RotrInt(int32_t value, int32_t count);
HUBRIX_API int32_t RotlLong(int32_t value, int32_t count);
HUBRIX_API int32_t RotrLong(int32_t value, int32_t count);
HUBRIX_API uint8_t RotateByte(uint8_t* value);
HUBRIX_API int16_t RotateInt(int16_t* value);
HUBRIX_API int32_t RotateLong(int32_t* value);
HUBRIX_API int16_t HiWord(int32_t value);
HUBRIX_API int16_t LoWord(int32_t value);
HUBRIX_API uint8_t HiByte(int32_t value);
HUBRIX_API uint8_t LoByte(int32_t value);
HUBRIX_API int32_t Max(int32_t a, int32_t b);
HUBRIX_API int32_t Min(int32_t a, int32_t b);
HUBRIX_API int32_t Gcd(int32_t a, int32_t b);           /* of the absolute values */
HUBRIX_API double GcdDouble(double a, double b);
HUBRIX_API double Round(double value, int32_t places);
HUBRIX_API double Fraction(double value);
HUBRIX_API double Integral(double value);
HUBRIX_API double Ceil(double value);
HUBRIX_API double Floor(double value);
HUBRIX_API double FMod(double a, double b);
HUBRIX_API BSTR Comma(double value, int32_t separator);
HUBRIX_API BSTR CommaStr(const char* number_text, int32_t separator);
HUBRIX_API BSTR NumOrd(int32_t number);
HUBRIX_API int16_t NumberType(const char* text);
HUBRIX_API int32_t RomanDigitToDecimal(int32_t character);
HUBRIX_API int32_t RomanToDecimal(const char* text);
HUBRIX_API BSTR DecimalToRoman(int32_t value);
HUBRIX_API BSTR BitPack(const char* text, int32_t maximum_length);
HUBRIX_API BSTR BitUnPack(const char* packed_text, int32_t maximum_length);

/* ---- Dumping VARIANTs: the lines go to the console, which PrintR opens ------------------------ */
HUBRIX_API int32_t PrintR(VARIANT* value, int32_t show_type, int32_t show_address, int32_t style);
HUBRIX_API VARIANT_BOOL PrintStringArray(SAFEARRAY** array, int32_t show_null);

/* ---- Dates and times --------------------------------------------------------------------------
 * Dates hold local wall-clock time; CTimeToVBDate and VBDateToCTime convert through the zone. */
HUBRIX_API BSTR PHPDate(double date, const char* format);
HUBRIX_API BSTR PHPDateANSI(double date, const char* format);
HUBRIX_API BSTR PHPDateNow(const char* format);
HUBRIX_API double VBNow(void);
HUBRIX_API double CTimeToVBDate(double seconds);
HUBRIX_API double VBDateToCTime(double date);
HUBRIX_API double DSTAdjust(double date);        /* shifted only inside the daylight season */
HUBRIX_API BSTR VBDateStr(double date);
HUBRIX_API int16_t VBDateMsecs(double date);
HUBRIX_API BSTR DateToHex(double date);
HUBRIX_API double HexToDate(const char* text);
HUBRIX_API int16_t IsLeapYear(int32_t year);
HUBRIX_API BSTR UKShortToISODate(const char* text);
HUBRIX_API BSTR UKToISODate(const char* text);
HUBRIX_API BSTR ISOToUKDate(const char* text);

/* ---- Dynamic DLL calls -----------------------------------------------------------------------
 * library, function (a name, or "@" and an ordinal), error word (may be NULL: 0, or 1 no library
 * name, 2 not loaded, 3 no such function or the export's own name, 4 an argument type that
 * cannot be passed, 5 an ordinal below 1), count and the first of count VARIANTs (may be NULL).
 * Element 0 is the first argument. Integers, pointers, strings and references travel as 64-bit
 * words, Singles and Doubles (and Dates) in floating-point registers; VT_I8 is accepted by all
 * seven. The stdcall and cdecl forms are one convention here. CallDLL answers the low 32 bits of
 * the target's integer result, the Single forms read a float result, the Double forms a double;
 * CallDLLVariant's target takes a hidden VARIANT* first and answers it, as this library's own
 * Variant exports do. Only CallDLL traces, and only to a console already open. */
HUBRIX_API int32_t CallDLL(const char* library, const char* function, int32_t* error, int32_t count, VARIANT* arguments);
HUBRIX_API float CallDLLSingle(const char* library, const char* function, int32_t* error, int32_t count, VARIANT* arguments);
HUBRIX_API double CallDLLDouble(const char* library, const char* function, int32_t* error, int32_t count, VARIANT* arguments);
HUBRIX_API VARIANT* CallDLLVariant(VARIANT* result, const char* library, const char* function, int32_t* error, int32_t count,
                                     VARIANT* arguments);
HUBRIX_API int32_t CallDLLCDecl(const char* library, const char* function, int32_t* error, int32_t count, VARIANT* arguments);
HUBRIX_API float CallDLLCDeclSingle(const char* library, const char* function, int32_t* error, int32_t count, VARIANT* arguments);
HUBRIX_API double CallDLLCDeclDouble(const char* library, const char* function, int32_t* error, int32_t count, VARIANT* arguments);

/* ---- Expression evaluator -------------------------------------------------------------------
 * Left to right, no precedence; comparisons answer -1 or 0 and compare reals as reals. The error
 * word (may be NULL) receives 0 or the failure code; a failure answers 0.0. */
HUBRIX_API double Expr(const char* text, int16_t* error);
HUBRIX_API double Expression(const char* text, int16_t* error);
HUBRIX_API BSTR TestExpression(int32_t flag);

/* ---- Files, folders and drives --------------------------------------------------------------- */
HUBRIX_API BSTR GetNormalisedPath(const char* path);
HUBRIX_API BSTR AddTrailingSlash(const char* path);
HUBRIX_API BSTR GetFileName(const char* path);
HUBRIX_API BSTR GetFileExt(const char* path);
HUBRIX_API BSTR FileType(const char* name);
HUBRIX_API BSTR JoinRelativePaths(const char* base_folder, const char* relative_path);
HUBRIX_API BSTR GetCurrentDir(void);
HUBRIX_API VARIANT_BOOL SetCurrentDir(const char* folder);
HUBRIX_API BSTR GetWindowsDir(void);
HUBRIX_API BSTR GetSystemDir(void);
HUBRIX_API BSTR GetProfileDir(int32_t folder_id);
HUBRIX_API BSTR GetUserDir(void);
/* Creates the file it names (empty, mode 0600) so that no other process can take the name. */
HUBRIX_API BSTR MKTempName(const char* folder, const char* extension, int32_t name_length, int32_t character_class);
HUBRIX_API int32_t FileExists(const char* path);
HUBRIX_API int32_t DirExists(const char* path);
HUBRIX_API int32_t MKDirs(const char* path);
HUBRIX_API int32_t Unlink(const char* path);
HUBRIX_API VARIANT_BOOL Chmod(const char* path, int32_t mode);
HUBRIX_API VARIANT_BOOL ShowFileProperties(const char* path, intptr_t owner_window);
HUBRIX_API int32_t FileCount(const char* folder_or_pattern);
HUBRIX_API VARIANT* ListFiles(VARIANT* result, const char* folder_or_path, const char* patterns, int32_t lower_bound, int32_t include_flag);
HUBRIX_API VARIANT_BOOL WildcardMatch(const char* text, const char* pattern, int32_t ignore_case_flag);
HUBRIX_API VARIANT_BOOL FileNameMatch(const char* name, const char* pattern, int32_t ignore_case_flag);
HUBRIX_API BSTR ReadFileToString(const char* file_name, int32_t maximum_length, int16_t* error_out);
/* Overwrites the file's bytes in place with random bytes, syncs them, then deletes it. */
HUBRIX_API int32_t WipeFile(const char* path, int32_t whole_file_flag);
HUBRIX_API int64_t FileLength(const char* path);
HUBRIX_API BSTR GetLinkTarget(const char* link_path);
HUBRIX_API BSTR BrowseForFolder(intptr_t owner_window, const char* title, const char* start_folder);
HUBRIX_API int32_t DriveExists(const char* drive);
HUBRIX_API int32_t GetDiskType(const char* drive);
HUBRIX_API VARIANT_BOOL IsValidDisk(const char* drive);
HUBRIX_API VARIANT_BOOL IsRemovableDisk(const char* drive);
HUBRIX_API VARIANT_BOOL IsHardDisk(const char* drive);
HUBRIX_API VARIANT_BOOL IsNetworkDisk(const char* drive);
HUBRIX_API VARIANT_BOOL IsCDROMDisk(const char* drive);
HUBRIX_API VARIANT_BOOL IsRAMDisk(const char* drive);
HUBRIX_API VARIANT_BOOL IsReady(const char* drive);
/* Every root ("C:/", "D:/", ...) in one BSTR, each followed by a zero byte. */
HUBRIX_API BSTR GetLocalDriveStrings(void);
HUBRIX_API double DiskFree(const char* drive);
HUBRIX_API int64_t DiskFreeMeg(const char* drive);
HUBRIX_API double DiskFreeGig(const char* drive);
HUBRIX_API int64_t GetDiskSize(const char* drive_text, int32_t currency_flag);
HUBRIX_API int64_t GetDiskSizeMb(const char* drive_text);
HUBRIX_API double GetDiskSizeGb(const char* drive_text);
HUBRIX_API BSTR GetVolumeLabel(const char* drive_or_unc);
HUBRIX_API BSTR GetVolumeFileSystem(const char* drive_or_unc);
HUBRIX_API uint32_t GetVolumeSerial(const char* drive_or_unc);
HUBRIX_API int32_t GetVolumeNameLength(const char* drive_or_unc);

/* ---- Network information and address matching ------------------------------------------------ */
HUBRIX_API int16_t LoadIPHLPAPI(void);
HUBRIX_API BSTR GetHostName(void);
HUBRIX_API BSTR GetDomainName(void);
HUBRIX_API BSTR GetPrimaryDNS(void);
HUBRIX_API BSTR GetSecondaryDNS(void);
HUBRIX_API int32_t GetAdapterCount(void);
HUBRIX_API BSTR GetMACAddress(int32_t adapter_position, int32_t format_flag);
HUBRIX_API BSTR GetIPAddress(int32_t adapter_position);
HUBRIX_API BSTR GetIPSubnetMask(int32_t adapter_position);
HUBRIX_API BSTR GetIPGateway(int32_t adapter_position);
HUBRIX_API BSTR GetAdapterGUID(int32_t adapter_position);
HUBRIX_API BSTR GetAdapterDHCPName(int32_t adapter_position);
HUBRIX_API BSTR GetAdapterDescription(int32_t adapter_position);
HUBRIX_API BSTR GetAdapterPrimaryWINS(int32_t adapter_position);
HUBRIX_API BSTR GetAdapterSecondaryWINS(int32_t adapter_position);
HUBRIX_API double GetAdapterDHCPLeaseStart(int32_t adapter_position);
HUBRIX_API double GetAdapterDHCPLeaseEnd(int32_t adapter_position);
HUBRIX_API VARIANT_BOOL GetAdapterDHCPEnabled(int32_t adapter_position);
HUBRIX_API int32_t GetAdapterType(int32_t adapter_position);
HUBRIX_API VARIANT_BOOL ReleaseIPAddress(int32_t interface_index, int32_t* error_out);
HUBRIX_API VARIANT_BOOL RenewIPAddress(int32_t interface_index, int32_t* error_out);
HUBRIX_API BSTR Arp(const char* ipv4_text, const char* separator_text, int32_t* error_out);
HUBRIX_API BSTR RArp(const char* mac_text, int32_t* error_out);
HUBRIX_API double IPToLong(const char* dotted_quad_text);
HUBRIX_API BSTR LongToIP(double value);
HUBRIX_API VARIANT_BOOL IsIPAddress(const char* text);
HUBRIX_API VARIANT_BOOL IsFormattedMACAddress(const char* text);
HUBRIX_API VARIANT_BOOL MatchCIDR(const char* block_text, const char* address_text);
HUBRIX_API VARIANT_BOOL IPMatch(const char* pattern_text, const char* address_text);
HUBRIX_API int32_t MapNetworkDrive(const char* remote_share, const char* local_drive, const char* user, const char* password, const char* ignored, int32_t persistent_flag, int32_t interactive_flag);
HUBRIX_API BSTR MapNextFreeNetworkDrive(const char* remote_share, const char* user, const char* password, int32_t* error_out, int32_t persistent_flag, int32_t interactive_flag);
HUBRIX_API int32_t UnMapNetworkDrive(const char* drive, int32_t persistent_flag, int32_t force_flag);
HUBRIX_API VARIANT_BOOL MapiSend(intptr_t parent_window, const char* attachment_file_path, const char* subject, const char* message_text);

/* ---- System, shell, windows, registry and event log ------------------------------------------ */
/* Root keys of the registry functions (the low 32 bits of root count). */
#define HUBRIX_HKEY_CLASSES_ROOT ((intptr_t)(int32_t)0x80000000u)
#define HUBRIX_HKEY_CURRENT_USER ((intptr_t)(int32_t)0x80000001u)
#define HUBRIX_HKEY_LOCAL_MACHINE ((intptr_t)(int32_t)0x80000002u)
#define HUBRIX_HKEY_USERS ((intptr_t)(int32_t)0x80000003u)
HUBRIX_API int32_t LogEvent(const char* source_name, const char* text, int32_t event_type, const char* second_text);
HUBRIX_API VARIANT_BOOL AddEventSource(const char* source_name, int32_t category_count);
HUBRIX_API VARIANT_BOOL IsEventSource(const char* source_name);
HUBRIX_API VARIANT_BOOL RemoveEventSource(const char* source_name);
HUBRIX_API int32_t ReadDWORDFromRegistry(intptr_t root, const char* subkey, const char* name, uint32_t* value);
HUBRIX_API int32_t WriteDWORDToRegistry(intptr_t root, const char* subkey, const char* name, uint32_t value);
HUBRIX_API BSTR ReadStringFromRegistry(intptr_t root, const char* subkey, const char* name);
HUBRIX_API int32_t WriteStringToRegistry(intptr_t root, const char* subkey, const char* name, const char* text);
HUBRIX_API int32_t MonitorCount(void);
HUBRIX_API VARIANT_BOOL IsMousePresent(void);
HUBRIX_API VARIANT_BOOL IsSafeMode(void);
HUBRIX_API VARIANT_BOOL IsSlowMachine(void);
HUBRIX_API VARIANT_BOOL IsNetworked(void);
HUBRIX_API double GetTotalPhysicalMemory(void);
HUBRIX_API double GetAvailablePhysicalMemory(void);
HUBRIX_API double GetTotalVirtualMemory(void);
HUBRIX_API double GetAvailableVirtualMemory(void);
HUBRIX_API double GetTotalSwapfileMemory(void);
HUBRIX_API double GetAvailableSwapfileMemory(void);
HUBRIX_API void WinSleep(int32_t milliseconds);
HUBRIX_API BSTR CommandLine(void);
HUBRIX_API VARIANT_BOOL ShellRun(const char* file_folder_or_url);
HUBRIX_API BSTR CreateGUID(int32_t dash_flag);
HUBRIX_API BSTR GetAppFileName(intptr_t module_handle);
HUBRIX_API BSTR GetDLLFileName(void);
HUBRIX_API BSTR GetAppPath(intptr_t module_handle);
HUBRIX_API BSTR WindowsSubVersion(void);
HUBRIX_API intptr_t FindHiddenTopWindow(void);
HUBRIX_API VARIANT_BOOL SetTaskVisible(int32_t flag);
HUBRIX_API VARIANT_BOOL IsTaskVisible(void);
HUBRIX_API BSTR GetWindowCaption(intptr_t window);
HUBRIX_API intptr_t GetWindowHandle(int32_t process_id, int32_t n);
HUBRIX_API VARIANT_BOOL ShowDesktop(int32_t flag);
HUBRIX_API VARIANT_BOOL CanUndo(intptr_t edit_window);
HUBRIX_API VARIANT_BOOL CanRedo(intptr_t rich_edit_window);
HUBRIX_API BSTR GetRTF(intptr_t rich_edit_window, int32_t maximum_length);
HUBRIX_API int32_t GetColourSelection(intptr_t owner_window, int32_t full_open_flag, int32_t initial_colour);
HUBRIX_API BSTR GetOpenFile(intptr_t owner_window, const char* filter, const char* title, const char* initial_folder, int32_t flags);
HUBRIX_API BSTR GetSaveFile(intptr_t owner_window, const char* filter, const char* title, const char* initial_folder, const char* default_name, int32_t flags);
HUBRIX_API VARIANT_BOOL CreateShortcut(const char* target_path, const char* link_file_path, const char* arguments, const char* working_folder, const char* description, int32_t show_command, int32_t overwrite_flag);
HUBRIX_API BSTR GetWallpaper(void);
HUBRIX_API int32_t GetWallpaperStyle(void);
HUBRIX_API int32_t SetWallpaper(const char* image_path, int32_t style_flags);
HUBRIX_API int32_t WindowsVersionMajor(void);
HUBRIX_API int32_t WindowsVersionMinor(void);
HUBRIX_API BSTR WindowsVersion(void);
HUBRIX_API BSTR GetClipboardText(void);
HUBRIX_API VARIANT_BOOL ClearClipboard(void);
HUBRIX_API VARIANT_BOOL CopyTextToClipboard(const char* text, int32_t append);
HUBRIX_API VARIANT_BOOL IsClipboardEmpty(void);
HUBRIX_API VARIANT_BOOL IsElevated(void);
HUBRIX_API VARIANT_BOOL IsUserAdmin(void);
HUBRIX_API VARIANT_BOOL IsWin64(void);
HUBRIX_API void PrintScreen(void);
HUBRIX_API VARIANT_BOOL PlayWAV(const char* file, int32_t loop, int32_t wait);
HUBRIX_API VARIANT_BOOL StopWAV(void);
HUBRIX_API intptr_t GetProcessMemoryUsed(int32_t process_id);

/* ---- Images, compression and encodings -------------------------------------------------------
 * Strings in are BSTRs of bytes (their byte length counts); EncryptString is a keyed scrambler
 * that hides text from a casual look, not encryption. */
HUBRIX_API int32_t RLECompressedByteCount(const char* data, int32_t length);
HUBRIX_API VARIANT_BOOL RLECompressible(const BSTR string);
HUBRIX_API VARIANT_BOOL RLECompressibleB(SAFEARRAY** byte_array);
HUBRIX_API int32_t RLEStoredByteCount(const BSTR string);
HUBRIX_API int32_t RLEByteCountB(SAFEARRAY** byte_array);
HUBRIX_API VARIANT_BOOL RLECompressed(const BSTR string);
HUBRIX_API VARIANT_BOOL RLECompressedB(SAFEARRAY** byte_array);
HUBRIX_API int32_t RLEUncompressedByteCount(const BSTR string);
HUBRIX_API int32_t RLEUncompressedByteCountB(SAFEARRAY** byte_array);
HUBRIX_API VARIANT_BOOL RLECompress(const BSTR data, int32_t length, BSTR* string_out, int32_t* length_out);
HUBRIX_API VARIANT_BOOL RLECompressB(SAFEARRAY** byte_array_in, SAFEARRAY** byte_array_out);
HUBRIX_API VARIANT_BOOL RLEUncompress(const BSTR container, BSTR* string_out, int32_t* length_out);
HUBRIX_API VARIANT_BOOL RLEUncompressB(SAFEARRAY** byte_array_in, SAFEARRAY** byte_array_out);
HUBRIX_API VARIANT_BOOL StringToBMP(const BSTR data, int32_t length, BSTR* string_out, int32_t* size_out, int32_t one_colour, int32_t zero_colour);
HUBRIX_API VARIANT_BOOL StringToBMPB(SAFEARRAY** byte_array_in, SAFEARRAY** byte_array_out, int32_t* size_out, int32_t one_colour, int32_t zero_colour);
HUBRIX_API VARIANT_BOOL BMPToString(const BSTR bmp, BSTR* string_out, int32_t* length_out);
HUBRIX_API int32_t BMPDataSize(const BSTR bmp);
HUBRIX_API VARIANT_BOOL BMPInfo(const BSTR bmp, int32_t* width_out, int32_t* height_out, int32_t* image_size_out, int32_t* bits_per_pixel_out);
HUBRIX_API VARIANT_BOOL IsBMP(const BSTR bmp);
HUBRIX_API VARIANT_BOOL JPEGHeader(const char* file_name, int16_t* width_out, int16_t* height_out, int32_t* file_size_out);
HUBRIX_API VARIANT_BOOL JPEGCheck(const char* file_name);
HUBRIX_API int32_t BGRToRGB(int32_t colour);
HUBRIX_API void BGRSplit(int32_t colour, int16_t* red_out, int16_t* green_out, int16_t* blue_out);
HUBRIX_API void RGBSplit(int32_t colour, int16_t* red_out, int16_t* green_out, int16_t* blue_out);
HUBRIX_API int32_t RGBVal(const char* colour_text);
HUBRIX_API BSTR EncodeString64(const BSTR data, int32_t line_length);
HUBRIX_API BSTR DecodeString64(const char* base64_text, int32_t* length_out);
HUBRIX_API BSTR Base64Filter(BSTR* string_by_reference);
HUBRIX_API BSTR URLEncode(const char* text);
HUBRIX_API BSTR URLDecode(const char* text);
HUBRIX_API VARIANT_BOOL EncryptString(BSTR buffer, int32_t length, const char* key, const char* second_key, int32_t mode);
HUBRIX_API BSTR RTFGetHeader(const char* rtf_text, int32_t* length_out);

/* ---- Random numbers and random strings ----------------------------------------------------------
 * One Mersenne Twister for the whole library; Random and RandomStr use the run-time LCG, which
 * RandomStr seeds once from the system's random source unless Randomise seeded it. */
HUBRIX_API void MTRandomise(int32_t seed);
HUBRIX_API int32_t MTRnd(int32_t low, int32_t high);
HUBRIX_API double MTRndDouble(double low, double high);   /* in [low, high] */
HUBRIX_API int16_t Maybe(void);
HUBRIX_API void Randomise(int32_t seed);
HUBRIX_API int32_t Random(int32_t low, int32_t high);
HUBRIX_API BSTR RandomStr(int32_t length, int32_t char_class);
HUBRIX_API BSTR MTRandomStr(int32_t length, int32_t char_class);

/* ---- The command-line dispatcher and test exports --------------------------------------------
 * Run(window, instance, command, show) is the entry a runner calls as rundll32 would: command is
 * an export's name and its arguments cut at commas and double quotes ("Gcd,12,18"); the result
 * goes to standard output, at most 2048 bytes. Show command 10 ends with "Press a key ...",
 * waiting for a key only when standard input is a terminal. TestFunc cuts text in place and
 * answers where its walk of at most 501 tokens stopped (0 when they ran out). */
HUBRIX_API intptr_t TestFunc(char* text, const char* delimiters);
HUBRIX_API void Foo(void (*callback)(BSTR, BSTR));
HUBRIX_API void Run(intptr_t window, intptr_t instance, const char* command, int32_t show);
#ifdef __cplusplus
}  /* extern "C" */
}  /* namespace hubrix */
#endif

#endif
