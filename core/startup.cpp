#include "core/startup.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "commands/array_cmd.h"
#include "commands/arrays.h"
#include "commands/bases.h"
#include "commands/casts.h"
#include "commands/channels.h"
#include "commands/clipboard_sound_disk.h"
#include "commands/clock.h"
#include "commands/cmd_management.h"
#include "commands/console_out.h"
#include "commands/debug.h"
#include "commands/dict.h"
#include "commands/encrypt.h"
#include "commands/dates_cmds.h"
#include "commands/dirs.h"
#include "commands/escapes.h"
#include "commands/format.h"
#include "commands/http.h"
#include "commands/info.h"
#include "commands/keyboard_dialogs.h"
#include "commands/lib_loader.h"
#include "commands/file_cmd.h"
#include "commands/file_path.h"
#include "commands/list_access.h"
#include "commands/list_build.h"
#include "commands/list_text.h"
#include "commands/math.h"
#include "commands/options_help.h"
#include "commands/ops_compare.h"
#include "commands/ops_math.h"
#include "commands/processes.h"
#include "commands/search.h"
#include "commands/stacks_stores.h"
#include "commands/string_cmd.h"
#include "commands/structs.h"
#include "commands/substrings.h"
#include "commands/system_cmds.h"
#include "commands/truth_random.h"
#include "core/eval.h"
#include "core/expr.h"
#include "core/expr_functions.h"
#include "core/help_trace.h"
#include "core/let.h"
#include "core/pointers.h"
#include "core/procs.h"
#include "core/source.h"
#include "core/try.h"
#include "core/var_commands.h"
#include "core/after_vwait.h"
#include "core/cli.h"
#include "core/control.h"
#include "core/jumps.h"
#include "core/vars.h"
#include "lib/console.h"
#include "lib/listing.h"
#include "lib/random.h"
#include "lib/strings.h"
#include "lib/system.h"
#include "platform/system_info.h"
#include "platform/terminal.h"

// Registration order: the operator families, the symbol words, then the rest alphabetically.
// Words join this table as their command families are built.
const moxelBuiltin moxelBuiltinCommands[] = {
    {"+", moxelCommandMath},
    {"-", moxelCommandMath},
    {"*", moxelCommandMath},
    {"/", moxelCommandMath},
    {"**", moxelCommandMath},
    {">>", moxelCommandMath},
    {"<<", moxelCommandMath},
    {"%", moxelCommandMath},
    {"&", moxelCommandMath},
    {"|", moxelCommandMath},
    {"^", moxelCommandMath},
    {"&&", moxelCommandMath},
    {"||", moxelCommandMath},
    {">", moxelCommandRelational},
    {">=", moxelCommandRelational},
    {"<", moxelCommandRelational},
    {"<=", moxelCommandRelational},
    {"==", moxelCommandRelational},
    {"!=", moxelCommandRelational},
    {"*=", moxelCommandCombiMath},
    {"+=", moxelCommandCombiMath},
    {"-=", moxelCommandCombiMath},
    {"/=", moxelCommandCombiMath},
    {"&=", moxelCommandCombiMath},
    {"|=", moxelCommandCombiMath},
    {"^=", moxelCommandCombiMath},
    {"eq", moxelCommandStringCompare},
    {"ne", moxelCommandStringCompare},
    {"lt", moxelCommandStringCompare},
    {"gt", moxelCommandStringCompare},
    {"le", moxelCommandStringCompare},
    {"ge", moxelCommandStringCompare},
    {"eqi", moxelCommandStringCompare},
    {"nei", moxelCommandStringCompare},
    {"lti", moxelCommandStringCompare},
    {"gti", moxelCommandStringCompare},
    {"lei", moxelCommandStringCompare},
    {"gei", moxelCommandStringCompare},
    {"eqn", moxelCommandStringCompare},
    {"nen", moxelCommandStringCompare},
    {".", moxelCommandDot},
    {"?", moxelCommandTernary},
    {"@", moxelCommandExec},
    {"~", moxelCommandNot},
    {"logo", moxelCommandLogo},
    {"prompt", moxelCommandPrompt},
    {"!", moxelCommandNot},
    {"++", moxelCommandIncr},
    {"+++", moxelCommandPreIncrement},
    {"--", moxelCommandIncr},
    {"->", moxelCommandStructItem},
    {"<=>", moxelCommandSpaceship},
    {"=>", moxelCommandStructSet},
    {"=>>", moxelCommandStructDereference},
    {"@>", moxelCommandSubstEval},
    {"=", moxelCommandSet},
    {"addressof", moxelCommandAddressOf},
    {"addressofb", moxelCommandAddressOfb},
    {"addslash", moxelCommandAddSlash},
    {"after", moxelCommandAfter},
    {"alias", moxelCommandAlias},
    {"all", moxelCommandAll},
    {"any", moxelCommandAny},
    {"append", moxelCommandAppend},
    {"apply", moxelCommandApply},
    {"args", moxelCommandList},
    {"arity", moxelCommandArity},
    {"array", moxelCommandArray},
    {"array_set", moxelCommandArraySet},
    {"array_to_list", moxelCommandArrayToList},
    {"array_to_string", moxelCommandArrayToString},
    {"asc", moxelCommandAsc},
    {"assert", moxelCommandAssert},
    {"atof", moxelCommandAToF},
    {"autoexec", moxelCommandAutoexec},
    {"base64", moxelCommandBase64},
    {"beep", moxelCommandBeep},
    {"baseconv", moxelCommandBaseConv},
    {"binary", moxelCommandBinary},
    {"bintoint", moxelCommandBinToInt},
    {"bit", moxelCommandBit},
    {"bool", moxelCommandBool},
    {"box", moxelCommandBox},
    {"break", moxelCommandBreak},
    {"calc", moxelCommandCalc},
    {"call", moxelCommandCall},
    {"catch", moxelCommandCatch},
    {"chain", moxelCommandChain},
    {"charcount", moxelCommandCharCount},
    {"ceil", moxelCommandCeil},
    {"char", moxelCommandTypeCast},
    {"cd", moxelCommandChDir},
    {"chartok", moxelCommandCharTok},
    {"checkheap", moxelCommandCheckHeap},
    {"chdir", moxelCommandChDir},
    {"chomp", moxelCommandChomp},
    {"clear", moxelCommandClear},
    {"clearprocs", moxelCommandClearProcs},
    {"chr", moxelCommandChr},
    {"cli", moxelCommandCli},
    {"clipboard", moxelCommandClipboard},
    {"clock", moxelCommandClock},
    {"close", moxelCommandClose},
    {"clreol", moxelCommandClrEol},
    {"cls", moxelCommandCls},
    {"cmdcount", moxelCommandCmdCount},
    {"cmp", moxelCommandCmp},
    {"comma", moxelCommandComma},
    {"concat", moxelCommandConcat},
    {"commands", moxelCommandCommands},
    {"const", moxelCommandConst},
    {"console", moxelCommandConsole},
    {"content", moxelCommandContent},
    {"continue", moxelCommandBreak},
    {"convbase", moxelCommandConvBase},
    {"ctime_to_double", moxelCommandCtimeToDouble},
    {"date", moxelCommandDate},
    {"date_to_ctime", moxelCommandDateToCtime},
    {"dateserial", moxelCommandDateSerial},
    {"day_of_week", moxelCommandDayOfWeek},
    {"cvn", moxelCommandMkn},
    {"debug", moxelCommandDebug},
    {"copyfile", moxelCommandCopyFile},
    {"decr", moxelCommandIncr},
    {"decrypt", moxelCommandDecrypt},
    {"defined", moxelCommandDefined},
    {"dict", moxelCommandDict},
    {"die", moxelCommandDie},
    {"dim", moxelCommandDim},
    {"diskfree", moxelCommandDiskFree},
    {"diskstat", moxelCommandDiskStat},
    {"disktype", moxelCommandDiskType},
    {"do", moxelCommandDo},
    {"doevents", moxelCommandDoEvents},
    {"double_to_ctime", moxelCommandDoubleToCtime},
    {"double", moxelCommandTypeCast},
    {"dummy", moxelCommandDummy},
    {"dump", moxelCommandDump},
    {"dumpmem", moxelCommandDumpMem},
    {"echo", moxelCommandEcho},
    {"elevate", moxelCommandElevate},
    {"encrypt", moxelCommandEncrypt},
    {"enum", moxelCommandEnum},
    {"eof", moxelCommandEof},
    {"error", moxelCommandError},
    {"escape", moxelCommandEscape},
    {"eval", moxelCommandEval},
    {"exec", moxelCommandExec},
    {"expand", moxelCommandExpand},
    {"explain", moxelCommandExplain},
    {"expr", moxelCommandExpr},
    {"extract", moxelCommandExtract},
    {"filter", moxelCommandFilter},
    {"false", moxelCommandBool},
    {"fib", moxelCommandFib},
    {"file", moxelCommandFile},
    {"filesize", moxelCommandFileSize},
    {"find", moxelCommandFind},
    {"float", moxelCommandTypeCast},
    {"floop", moxelCommandFLoop},
    {"flush", moxelCommandFlush},
    {"fmod", moxelCommandFMod},
    {"for", moxelCommandFor},
    {"foreach", moxelCommandForeach},
    {"format", moxelCommandFormat},
    {"fpart", moxelCommandFPart},
    {"fraction", moxelCommandFraction},
    {"free", moxelCommandMalloc},
    {"fromhex", moxelCommandFromHex},
    {"ftoa", moxelCommandFToA},
    {"funct", moxelCommandFunct},
    {"functions", moxelCommandFunctions},
    {"getenv", moxelCommandGetEnv},
    {"get_win_error", moxelCommandGetWinError},
    {"getcwd", moxelCommandGetCwd},
    {"gets", moxelCommandGets},
    {"get_fileopen", moxelCommandGetFile},
    {"get_filesave", moxelCommandGetFile},
    {"get_folder", moxelCommandGetFolder},
    {"getkey", moxelCommandGetKey},
    {"getsid", moxelCommandGetSid},
    {"glob", moxelCommandGlob},
    {"global", moxelCommandGlobal},
    {"gosub", moxelCommandGosub},
    {"goto", moxelCommandGoto},
    {"goto_block", moxelCommandGotoBlock},
    {"gotoxy", moxelCommandGotoXY},
    {"halt", moxelCommandHalt},
    {"help", moxelCommandHelp},
    {"http", moxelCommandHttp},
    {"hextoint", moxelCommandHexToInt},
    {"hostname", moxelCommandHostname},
    {"if", moxelCommandIf},
    {"in", moxelCommandIn},
    {"incr", moxelCommandIncr},
    {"inkey", moxelCommandInKey},
    {"input", moxelCommandInput},
    {"info", moxelCommandInfo},
    {"index", moxelCommandIndex},
    {"input_csv", moxelCommandInputCsv},
    {"inputbox", moxelCommandInputBox},
    {"inspect", moxelCommandInspect},
    {"instr", moxelCommandInStr},
    {"inrange", moxelCommandInRange},
    {"int", moxelCommandTypeCast},
    {"integral", moxelCommandFraction},
    {"interp", moxelCommandInterp},
    {"inttobin", moxelCommandIntToBin},
    {"inttohex", moxelCommandIntToHex},
    {"inttooct", moxelCommandIntToOct},
    {"ip_to_long", moxelCommandIpToLong},
    {"is_admin", moxelCommandIsAdmin},
    {"is_alnum", moxelCommandIsClass},
    {"is_alpha", moxelCommandIsClass},
    {"is_active", moxelCommandIsActive},
    {"is_command", moxelCommandIsCommand},
    {"is_const", moxelCommandIsConst},
    {"is_empty", moxelCommandIsEmpty},
    {"is_null", moxelCommandIsNull},
    {"is_numeric", moxelCommandIsNumeric},
    {"is_pointer", moxelCommandIsPointer},
    {"is_set", moxelCommandIsSet},
    {"is_static", moxelCommandIsStatic},
    {"is_elevated", moxelCommandIsElevated},
    {"is_proc", moxelCommandIsProc},
    {"is_date", moxelCommandIsDate},
    {"is_array", moxelCommandIsArray},
    {"is_digit", moxelCommandIsClass},
    {"is_dst", moxelCommandIsDst},
    {"is_leapyear", moxelCommandIsLeapYear},
    {"is_list", moxelCommandIsList},
    {"is_dir", moxelCommandIsDir},
    {"is_file", moxelCommandIsFile},
    {"is_lower", moxelCommandIsClass},
    {"is_mod", moxelCommandIsMod},
    {"is_punct", moxelCommandIsClass},
    {"is_space", moxelCommandIsClass},
    {"is_upper", moxelCommandIsClass},
    {"is_xdigit", moxelCommandIsClass},
    {"iso_to_double", moxelCommandIsoToDouble},
    {"item", moxelCommandItem},
    {"join", moxelCommandJoin},
    {"K", moxelCommandK},
    {"lappend", moxelCommandLAppend},
    {"lassign", moxelCommandLAssign},
    {"lastchar", moxelCommandLastChar},
    {"lcount", moxelCommandLCount},
    {"left", moxelCommandLeft},
    {"len", moxelCommandLen},
    {"let", moxelCommandLet},
    {"level", moxelCommandLevel},
    {"lib", moxelCommandLib},
    {"lindex", moxelCommandLIndex},
    {"link_to_path", moxelCommandLinkToPath},
    {"list", moxelCommandList},
    {"list_to_array", moxelCommandListToArray},
    {"llength", moxelCommandLLength},
    {"lmap", moxelCommandLMap},
    {"load", moxelCommandLoad},
    {"long_to_ip", moxelCommandLongToIp},
    {"long", moxelCommandTypeCast},
    {"loop", moxelCommandLoop},
    {"lrand", moxelCommandLRand},
    {"lrange", moxelCommandLRange},
    {"lremove", moxelCommandLRemove},
    {"lreplace", moxelCommandLReplace},
    {"lreverse", moxelCommandLReverse},
    {"ls", moxelCommandLs},
    {"lsearch", moxelCommandLSearch},
    {"lset", moxelCommandLSet},
    {"lsort", moxelCommandLSort},
    {"makestr", moxelCommandMakeStr},
    {"malloc", moxelCommandMalloc},
    {"map", moxelCommandMap},
    {"match", moxelCommandMatch},
    {"max", moxelCommandMinMax},
    {"md", moxelCommandMkDir},
    {"md5", moxelCommandMd5},
    {"md5_file", moxelCommandMd5File},
    {"mean", moxelCommandMean},
    {"median", moxelCommandMedian},
    {"mem_used", moxelCommandMemUsed},
    {"memcpy", moxelCommandMalloc},
    {"memset", moxelCommandMalloc},
    {"mid", moxelCommandMid},
    {"mids", moxelCommandMids},
    {"msgbox", moxelCommandMsgBox},
    {"min", moxelCommandMinMax},
    {"mkn", moxelCommandMkn},
    {"mode", moxelCommandMode},
    {"mkdir", moxelCommandMkDir},
    {"mkdirs", moxelCommandMkDirs},
    {"mktemp", moxelCommandMkTemp},
    {"movefile", moxelCommandMoveFile},
    {"new", moxelCommandNew},
    {"newline", moxelCommandNewLine},
    {"ni", moxelCommandIn},
    {"octtoint", moxelCommandOctToInt},
    {"ofaddress", moxelCommandOfAddress},
    {"ofaddressb", moxelCommandOfAddressb},
    {"now", moxelCommandNow},
    {"normal_path", moxelCommandNormalPath},
    {"on", moxelCommandOn},
    {"open", moxelCommandOpen},
    {"option", moxelCommandOption},
    {"pause", moxelCommandPause},
    {"pid", moxelCommandPid},
    {"pipe", moxelCommandPipe},
    {"play_wav", moxelCommandPlayWav},
    {"precision", moxelCommandPrecision},
    {"printf", moxelCommandPrintf},
    {"proc", moxelCommandProc},
    {"procs", moxelCommandProcs},
    {"puts", moxelCommandPuts},
    {"randomstr", moxelCommandRandomStr},
    {"pwd", moxelCommandGetCwd},
    {"range", moxelCommandRange},
    {"read", moxelCommandRead},
    {"rename", moxelCommandRename},
    {"readfile", moxelCommandReadFile},
    {"ren", moxelCommandRen},
    {"replacechar", moxelCommandReplaceChar},
    {"result", moxelCommandResult},
    {"resume", moxelCommandHalt},
    {"return", moxelCommandReturn},
    {"rewind", moxelCommandRewind},
    {"right", moxelCommandRight},
    {"rinstr", moxelCommandRInStr},
    {"rnd", moxelCommandRnd},
    {"rnd64", moxelCommandRnd64},
    {"rndseq", moxelCommandRndSeq},
    {"round", moxelCommandRound},
    {"rmdir", moxelCommandRmDir},
    {"run", moxelCommandRun},
    {"sc", moxelCommandSc},
    {"scan", moxelCommandScan},
    {"sbool", moxelCommandBool},
    {"screen", moxelCommandScreen},
    {"set", moxelCommandSet},
    {"setat", moxelCommandSetAt},
    {"setb", moxelCommandSetb},
    {"setc", moxelCommandSetC},
    {"setenv", moxelCommandSetEnv},
    {"setl", moxelCommandSetL},
    {"setr", moxelCommandSetR},
    {"setresult", moxelCommandSetResult},
    {"shell", moxelCommandShell},
    {"short", moxelCommandTypeCast},
    {"signed", moxelCommandTypeCast},
    {"sizeof", moxelCommandSizeOf},
    {"sleep", moxelCommandSleep},
    {"slice", moxelCommandSlice},
    {"source", moxelCommandSource},
    {"spawn", moxelCommandSpawn},
    {"split", moxelCommandSplit},
    {"srand", moxelCommandSrand},
    {"stack", moxelCommandStack},
    {"static", moxelCommandStatic},
    {"stop", moxelCommandStop},
    {"stop_wav", moxelCommandStopWav},
    {"store", moxelCommandStore},
    {"strchr", moxelCommandStrChr},
    {"string", moxelCommandString},
    {"string_to_array", moxelCommandStringToArray},
    {"stripto", moxelCommandStripTo},
    {"striptor", moxelCommandStripTo},
    {"strptr", moxelCommandAddressOfb},
    {"strsplit", moxelCommandStrSplit},
    {"strstr", moxelCommandStrStr},
    {"strstrr", moxelCommandRInStr},
    {"strto", moxelCommandStrTo},
    {"strtok", moxelCommandStrTok},
    {"strtor", moxelCommandStrTo},
    {"struct", moxelCommandStruct},
    {"sub", moxelCommandSub},
    {"subst", moxelCommandSubst},
    {"swap", moxelCommandSwap},
    {"switch", moxelCommandSwitch},
    {"sysfree", moxelCommandSysFree},
    {"tab", moxelCommandTab},
    {"tell", moxelCommandTell},
    {"textcolor", moxelCommandTextColor},
    {"ticks", moxelCommandTicks},
    {"tid", moxelCommandPid},
    {"time", moxelCommandTime},
    {"timer", moxelCommandTimer},
    {"tohex", moxelCommandToHex},
    {"tolower", moxelCommandToLower},
    {"toupper", moxelCommandToUpper},
    {"trace", moxelCommandTrace},
    {"trim", moxelCommandTrim},
    {"trimprefix", moxelCommandTrimPrefix},
    {"trimsuffix", moxelCommandTrimSuffix},
    {"true", moxelCommandBool},
    {"trunc", moxelCommandTrunc},
    {"try", moxelCommandTry},
    {"type", moxelCommandType},
    {"uchar", moxelCommandTypeCast},
    {"uint", moxelCommandTypeCast},
    {"ulong", moxelCommandTypeCast},
    {"unescape", moxelCommandUnescape},
    {"undef", moxelCommandUndef},
    {"unlink", moxelCommandUnlink},
    {"unset", moxelCommandUnset},
    {"unsigned", moxelCommandTypeCast},
    {"unwrap", moxelCommandUnwrap},
    {"uplevel", moxelCommandUplevel},
    {"upvar", moxelCommandUpvar},
    {"urldecode", moxelCommandUrlDecode},
    {"urlencode", moxelCommandUrlEncode},
    {"username", moxelCommandUsername},
    {"ushort", moxelCommandTypeCast},
    {"util", moxelCommandUtil},
    {"variable", moxelCommandSet},
    {"varname", moxelCommandVarName},
    {"vars", moxelCommandVars},
    {"vfract", moxelCommandVFract},
    {"vwait", moxelCommandVwait},
    {"waitkey", moxelCommandWaitKey},
    {"walk", moxelCommandWalk},
    {"watch", moxelCommandWatch},
    {"wchar_length", moxelCommandWCharLength},
    {"wchar_to_string", moxelCommandWCharToString},
    {"while", moxelCommandWhile},
    {"wide", moxelCommandTypeCast},
    {"win_error", moxelCommandWinError},
    {"wrap", moxelCommandWrap},
    {"writefile", moxelCommandWriteFile},
    {"exit", moxelCommandExit},
};
const int moxelBuiltinCount = sizeof(moxelBuiltinCommands) / sizeof(moxelBuiltinCommands[0]);

// The families with secret words: encrypt's password, http's user and password.
static int secret_arg_hook(int argc, char** argv, int index) {
    return moxelIsSecretArg(argc, argv, index) || moxelHttpSecretArg(argc, argv, index);
}

// Connects the core's seams (variable store, list readers, escapes, ...) to the modules that
// serve them. Idempotent.
static void moxelInstallHooks() {
    moxelInstallListHooks();
    moxelInstallEscapeHooks();
    moxelInstallVarHooks();
    moxelInstallProcHooks();
    moxelInstallProcessHooks();
    g_interp_hooks.page_lines = page_lines_hook;
    // Passwords show as "********" wherever a command's words are echoed.
    g_interp_hooks.is_secret_arg = secret_arg_hook;
    g_eval_hooks.trace_log_line = moxelTraceLogLine;
    // Readers that leave their words and all variables alone may take long values uncopied.
    moxelAllowBorrowedWords(moxelCommandString, moxelStringReadsOnly);
    moxelAllowBorrowedWords(moxelCommandLIndex, moxelListReadsOnly);
    moxelAllowBorrowedWords(moxelCommandLLength, moxelListReadsOnly);
}


// ---- Start-up: the words in registration order, standard variables, at-exit ------------------------

char g_script_name[261];
char g_exe_name[261];
char g_config_path[261];

// Registration order: four operator families, the symbol words and a few early ones, then the rest
// alphabetically, "exit" last.
const char* const moxelCoreWords[] = {
    "+", "-", "*", "/", "**", ">>", "<<", "%", "&", "|", "^", "&&", "||", ">", ">=", "<", "<=", "==",
    "!=", "*=", "+=", "-=", "/=", "&=", "|=", "^=", "eq", "ne", "lt", "gt", "le", "ge", "eqi", "nei",
    "lti", "gti", "lei", "gei", "eqn", "nen", ".", "?", "@", "~", "inputbox", "logo", "prompt", "!",
    "++", "+++", "--", "->", "<=>", "=>", "=>>", "@>", "=", "addressof", "addressofb", "addslash",
    "after", "alias", "all", "any", "append", "apply", "args", "arity", "array", "array_set",
    "array_to_list", "array_to_string", "asc", "assert", "atof", "autoexec", "base64", "baseconv",
    "beep", "binary", "bintoint", "bit", "bool", "box", "break", "calc", "call", "catch", "cd", "ceil",
    "chain", "char", "charcount", "chartok", "chdir", "checkheap", "chomp", "chr", "clear",
    "clearprocs", "cli", "clipboard", "clock", "close", "clreol", "cls", "cmdcount", "cmp", "comma",
    "commands", "concat", "console", "const", "content", "continue", "convbase", "copyfile",
    "ctime_to_double", "cvn", "date", "date_to_ctime", "dateserial", "day_of_week", "debug", "decr",
    "decrypt", "defined", "dict", "die", "dim", "diskfree", "diskstat", "disktype", "do", "doevents",
    "double", "double_to_ctime", "dummy", "dump", "dumpmem", "echo", "elevate", "encrypt", "enum",
    "eof", "error", "escape", "eval", "exec", "expand", "explain", "expr", "extract", "false", "fib",
    "file", "filesize", "filter", "find", "float", "floop", "flush", "fmod", "for", "foreach", "format",
    "fpart", "fraction", "free", "fromhex", "ftoa", "funct", "functions", "get_fileopen",
    "get_filesave", "get_folder", "get_win_error", "getcwd", "getenv", "getkey", "gets", "getsid",
    "glob", "global", "gosub", "goto", "goto_block", "gotoxy", "halt", "help", "hextoint", "hostname",
    "http", "if", "in", "incr", "index", "info", "inkey", "input", "input_csv", "inrange", "inspect",
    "instr", "int", "integral", "interp", "inttobin", "inttohex", "inttooct", "ip_to_long", "is_active",
    "is_admin", "is_alnum", "is_alpha", "is_array", "is_command", "is_const", "is_date", "is_digit",
    "is_dir", "is_dst", "is_elevated", "is_empty", "is_file", "is_leapyear", "is_list", "is_lower",
    "is_mod", "is_null", "is_numeric", "is_pointer", "is_proc", "is_punct", "is_set", "is_space",
    "is_static", "is_upper", "is_xdigit", "iso_to_double", "item", "join", "K", "lappend", "lassign",
    "lastchar", "lcount", "left", "len", "let", "level", "lib", "lindex", "link_to_path", "list",
    "list_to_array", "llength", "lmap", "load", "long", "long_to_ip", "loop", "lrand", "lrange",
    "lremove", "lreplace", "lreverse", "ls", "lsearch", "lset", "lsort", "makestr", "malloc", "map",
    "match", "max", "md", "md5", "md5_file", "mean", "median", "mem_used", "memcpy", "memset", "mid",
    "mids", "min", "mkdir", "mkdirs", "mkn", "mktemp", "mode", "movefile", "msgbox", "new", "newline",
    "ni", "normal_path", "now", "octtoint", "ofaddress", "ofaddressb", "on", "open", "option", "pause",
    "pid", "pipe", "play_wav", "precision", "printf", "proc", "procs", "puts", "pwd", "randomstr",
    "range", "read", "readfile", "ren", "rename", "replacechar", "result", "resume", "return", "rewind",
    "right", "rinstr", "rmdir", "rnd", "rnd64", "rndseq", "round", "run", "sbool", "sc", "scan",
    "screen", "set", "setat", "setb", "setc", "setenv", "setl", "setr", "setresult", "shell", "short",
    "signed", "sizeof", "sleep", "slice", "source", "spawn", "split", "srand", "stack", "static",
    "stop", "stop_wav", "store", "strchr", "string", "string_to_array", "stripto", "striptor", "strptr",
    "strsplit", "strstr", "strstrr", "strto", "strtok", "strtor", "struct", "sub", "subst", "swap",
    "switch", "sysfree", "tab", "tell", "textcolor", "ticks", "tid", "time", "timer", "tohex",
    "tolower", "toupper", "trace", "trim", "trimprefix", "trimsuffix", "true", "trunc", "try", "type",
    "uchar", "uint", "ulong", "undef", "unescape", "unlink", "unset", "unsigned", "unwrap", "uplevel",
    "upvar", "urldecode", "urlencode", "username", "ushort", "util", "variable", "varname", "vars",
    "vfract", "vwait", "waitkey", "walk", "watch", "wchar_length", "wchar_to_string", "while", "wide",
    "win_error", "wrap", "writefile", "exit",
};
const int moxelCoreWordCount = sizeof(moxelCoreWords) / sizeof(moxelCoreWords[0]);

namespace {

// The table's entries in registration order: the core words that are built, then any other entry of
// the table, "exit" at the very end. Built once; every interpreter registers from it.
struct ordered_entry {
    const char* name;
    moxelCmdHandler handler;
};

const std::vector<ordered_entry>& ordered_builtins() {
    static std::vector<ordered_entry> order;
    static bool built = false;
    if (built) return order;
    built = true;
    std::unordered_map<std::string_view, moxelCmdHandler> handlers;
    std::vector<const char*> table_order;
    for (int i = 0; i < moxelBuiltinCount; i++)
        if (handlers.emplace(moxelBuiltinCommands[i].name, moxelBuiltinCommands[i].handler).second)
            table_order.push_back(moxelBuiltinCommands[i].name);
    std::unordered_set<std::string_view> core;
    moxelCmdHandler exit_handler = nullptr;
    for (int i = 0; i < moxelCoreWordCount; i++) {
        std::string_view word = moxelCoreWords[i];
        core.insert(word);
        auto found = handlers.find(word);
        if (found == handlers.end()) continue;
        if (word == "exit")
            exit_handler = found->second;
        else
            order.push_back({moxelCoreWords[i], found->second});
    }
    for (const char* name : table_order)
        if (!core.count(name)) order.push_back({name, handlers[name]});
    if (exit_handler) order.push_back({"exit", exit_handler});
    return order;
}

// "Nov 21 2022" and "hh:mm:ss" of the build as "2022/Nov/21@hh:mm:ss".
void build_date_text(char* out, size_t size) {
    const char* date = __DATE__;
    char day[3] = {date[4] == ' ' ? '0' : date[4], date[5], 0};
    snprintf(out, size, "%.4s/%.3s/%s@%s", date + 7, date, day, __TIME__);
}

int set_constant(moxelInterp* interp, const char* name, const char* value) {
    return moxelSetConst(interp, name, value, 1, 0);
}

// value escaped; the escape of a NULL text is the empty text.
int set_escaped_element(moxelInterp* interp, const char* array, const char* subscript, const char* value) {
    char* escaped = moxelEscape(value);
    int result = moxelSetArrayElement(interp, array, subscript, escaped ? escaped : "", 0, 1, 0);
    free(escaped);
    return result;
}

}  // namespace

int moxelSetStandardVars(moxelInterp* interp, int count, char** list) {
    if (!interp) return 1;
    int result = 0;
    char path[4096];
    if (sys_program_path(path, sizeof path)) {
        char* escaped = moxelEscape(path);
        if (escaped) {
            strcpy_max(g_exe_name, escaped, 260);
            result = set_constant(interp, "::exe_name", escaped);
            free(escaped);
        }
    }
    if (!list || count < 2) {
        result = set_constant(interp, "::argc", "0");
        result = set_constant(interp, "::argv0", "");
    } else {
        result = set_constant(interp, "::argv0", list[1] ? list[1] : "");
        char number[24];
        snprintf(number, sizeof number, "%d", count - 1);
        result = set_constant(interp, "::argc", number);
        for (int i = 1; i < count; i++) {
            snprintf(number, sizeof number, "%d", i - 1);
            result = set_escaped_element(interp, "::argv", number, list[i]);
        }
        moxelSetVarConstant(interp, "::argv");
    }
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* text = *entry;
        const char* equals = strchr(text, '=');
        if (!equals || equals == text) {
            // No "NAME=" form: the whole entry is the name.
            result = set_escaped_element(interp, "::env", text, "");
            continue;
        }
        std::string name(text, static_cast<size_t>(equals - text));
        result = set_escaped_element(interp, "::env", name.c_str(), equals + 1);
    }
    moxelSetVarConstant(interp, "::env");
    result = set_constant(interp, "::tcl_precision", "2");
    result = set_constant(interp, "::tcl_version", "1.27");
    if (g_config_path[0]) {
        char* escaped = moxelEscape(g_config_path);
        result = set_constant(interp, "::tcl_config", escaped ? escaped : "");
        free(escaped);
    }
    result = set_constant(interp, "::tcl_threaded", "0");
    result = set_constant(interp, "::tcl_cli", "0");
    char date[64];
    build_date_text(date, sizeof date);
    result = set_constant(interp, "::tcl_date", date);
    result = set_constant(interp, "::win64", IsWin64() ? "True" : "False");
    result = set_constant(interp, "::NAN", "-1.#IND00000000000");
    result = set_constant(interp, "::pi", "3.14159265358979323");
    result = set_constant(interp, "::qbf", "The quick brown fox jumps over the lazy dog");
    result = set_constant(interp, "::eof", "-1");
    result = set_constant(interp, "::true", "1");
    result = set_constant(interp, "::false", "0");
    result = moxelSetVar(interp, "::autoexec_ran", "0");
    result = moxelSetVar(interp, "::tcl_cgi", "0");
    return result;
}

void moxelAtExit() {
    ReleaseIPHLPAPI();
    // Sockets need no release here: the system's sockets have no library state to end.
    ClearConsoleAttributes();
    term_flush_all();
}

void moxelShowHelpAndExit(char** lines, int count, int title_colour, int colour, int end_mark, int paging) {
    page_lines(lines, count, title_colour, colour, 0, end_mark, paging, 1, nullptr, 0);
    ResetConsoleTitle();
    exit(ConsoleExitCode(program_invocation_short_name, 0));
}

void moxelStartProgram(moxelInterp* interp, const char* program_path, const char* script_slot, int arg_count,
                       char** args, const char* script_name, int arm) {
    memset(interp, 0, sizeof *interp);
    moxelInitInterp(interp);
    EnsureConsole(0);
    moxelRegisterCoreCommands(interp, 0);
    char** list = nullptr;
    int count = 0;
    const char* head[2] = {program_path ? program_path : "", script_slot ? script_slot : "{}"};
    count = append_string_array(&list, count, head, 2, 0);
    if (arg_count > 0 && args) count = append_string_array(&list, count, args, arg_count, 0);
    moxelSetStandardVars(interp, count, list);
    if (script_name) strcpy_max(g_script_name, script_name, 260);
    free_string_array(&list, count);
    // The network layer: the system's sockets need no start-up call.
    if (arm) {
        static bool registered = false;
        if (!registered) {
            registered = true;
            atexit(moxelAtExit);
        }
        SetCtrlBreakHandler(nullptr);
    }
    seed_rand(0);
    crt_srand(static_cast<uint32_t>(MTRnd(0, 32767)));
}

int moxelRegisterCoreCommands(moxelInterp* interp, uint16_t no_exit) {
    moxelInstallHooks();
    int result = 0;
    for (const ordered_entry& entry : ordered_builtins()) {
        if (no_exit && strcmp(entry.name, "exit") == 0) continue;
        result = moxelRegisterCommand(interp, entry.name, entry.handler, nullptr, 0);
    }
    // Commands that never read the previous result and change no variable on a path that leaves
    // it standing: after them the result may stand for a variable's value (see lappend).
    for (const char* word : {"lappend", "set", "incr"}) moxelSetCommandFlag(interp, word, MOXEL_CMD_RESULT_SAFE);
    // Commands that only read their words (each checked for it): their literal words need no copy.
    for (const char* word : {"set", "=", "variable", "incr", "if", "while", "for", "foreach", "return", "expr", "lappend",
                             "append", "upvar", "global", "puts", "catch", "try", "list", "lindex", "llength", "eval"})
        moxelSetCommandFlag(interp, word, MOXEL_CMD_WORDS_KEPT);
    return result;
}
