#include "core/startup.h"

#include "commands/arrays.h"
#include "commands/channels.h"
#include "commands/console_out.h"
#include "commands/escapes.h"
#include "commands/list_text.h"
#include "commands/options_help.h"
#include "commands/ops_compare.h"
#include "commands/ops_math.h"
#include "core/eval.h"
#include "core/expr.h"
#include "core/expr_functions.h"
#include "core/help_trace.h"
#include "core/var_commands.h"
#include "core/vars.h"
#include "lib/listing.h"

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
    {"!", moxelCommandNot},
    {"+++", moxelCommandPreIncrement},
    {"++", moxelCommandIncr},
    {"--", moxelCommandIncr},
    {"?", moxelCommandTernary},
    {"~", moxelCommandNot},
    {"=", moxelCommandSet},
    {"append", moxelCommandAppend},
    {"arity", moxelCommandArity},
    {"array_set", moxelCommandArraySet},
    {"array_to_list", moxelCommandArrayToList},
    {"array_to_string", moxelCommandArrayToString},
    {"autoexec", moxelCommandAutoexec},
    {"base64", moxelCommandBase64},
    {"binary", moxelCommandBinary},
    {"box", moxelCommandBox},
    {"calc", moxelCommandCalc},
    {"close", moxelCommandClose},
    {"clreol", moxelCommandClrEol},
    {"cls", moxelCommandCls},
    {"console", moxelCommandConsole},
    {"content", moxelCommandContent},
    {"decr", moxelCommandIncr},
    {"defined", moxelCommandDefined},
    {"dim", moxelCommandDim},
    {"echo", moxelCommandEcho},
    {"eof", moxelCommandEof},
    {"escape", moxelCommandEscape},
    {"expand", moxelCommandExpand},
    {"explain", moxelCommandExplain},
    {"expr", moxelCommandExpr},
    {"find", moxelCommandFind},
    {"flush", moxelCommandFlush},
    {"fromhex", moxelCommandFromHex},
    {"funct", moxelCommandFunct},
    {"functions", moxelCommandFunctions},
    {"gets", moxelCommandGets},
    {"global", moxelCommandGlobal},
    {"gotoxy", moxelCommandGotoXY},
    {"help", moxelCommandHelp},
    {"incr", moxelCommandIncr},
    {"input_csv", moxelCommandInputCsv},
    {"list_to_array", moxelCommandListToArray},
    {"md5", moxelCommandMd5},
    {"md5_file", moxelCommandMd5File},
    {"newline", moxelCommandNewLine},
    {"open", moxelCommandOpen},
    {"option", moxelCommandOption},
    {"pause", moxelCommandPause},
    {"precision", moxelCommandPrecision},
    {"puts", moxelCommandPuts},
    {"read", moxelCommandRead},
    {"rewind", moxelCommandRewind},
    {"screen", moxelCommandScreen},
    {"set", moxelCommandSet},
    {"setresult", moxelCommandSetResult},
    {"static", moxelCommandStatic},
    {"string_to_array", moxelCommandStringToArray},
    {"subst", moxelCommandSubst},
    {"tell", moxelCommandTell},
    {"textcolor", moxelCommandTextColor},
    {"tohex", moxelCommandToHex},
    {"unescape", moxelCommandUnescape},
    {"unset", moxelCommandUnset},
    {"uplevel", moxelCommandUplevel},
    {"upvar", moxelCommandUpvar},
    {"urldecode", moxelCommandUrlDecode},
    {"urlencode", moxelCommandUrlEncode},
    {"variable", moxelCommandSet},
};
const int moxelBuiltinCount = sizeof(moxelBuiltinCommands) / sizeof(moxelBuiltinCommands[0]);

// Connects the core's seams (variable store, list readers, escapes, ...) to the modules that
// serve them. Idempotent.
static void moxelInstallHooks() {
    moxelInstallListHooks();
    moxelInstallEscapeHooks();
    moxelInstallVarHooks();
    g_interp_hooks.page_lines = page_lines_hook;
    g_eval_hooks.trace_log_line = moxelTraceLogLine;
}

int moxelRegisterCoreCommands(moxelInterp* interp, uint16_t no_exit) {
    (void)no_exit;  // "exit" is not built yet
    moxelInstallHooks();
    int result = 0;
    for (int i = 0; i < moxelBuiltinCount; i++)
        result = moxelRegisterCommand(interp, moxelBuiltinCommands[i].name, moxelBuiltinCommands[i].handler,
                                      nullptr, 0);
    return result;
}
