// The variable store: variable records on the call frames, lookup, assignment, constants,
// links made by upvar/global/static, removal, and the resolver of the indirect forms
// ($$name, ${name}, $name($other)).
//
// Each frame keeps its records on the list headed by moxelCallFrame::vars (newest first), and
// beside it a name index owned by this module, so a lookup is not a walk of the list. Records are
// created and removed only through the routines here (moxelSetVar, moxelNewVarRecord +
// moxelPushVar, moxelRemoveVarRecord, moxelUnsetVar, moxelFreeFrameVars); code that walks a
// frame's list must skip records whose name is NULL.
//
// Links: a record whose parent is set stands for its target. Reads and writes reach the target
// itself (moxelGetVar answers with the end of the link chain), so a link never shows a stale copy.
// A link to one array element (parent an array, subscript set) reads and writes that element.
// Removing a record that links point at detaches those links: they read as "not found".
#pragma once

#include <cstdint>

#include "core/array_store.h"
#include "core/int_ops.h"
#include "core/interp.h"

class hash_table;
class Stack;
class linked_list;
struct moxelListSplit;
struct moxelListForm;

// Type codes (moxelVarTypeName gives the names).
enum : int {
    VAR_AUTO = 0,
    VAR_CONST = 1,
    VAR_ARRAY = 2,
    VAR_STRUCT = 3,
    VAR_FIELD = 4,
    VAR_POINTER = 5,
    VAR_VARIANT = 6,
    VAR_DICTIONARY = 7,
    VAR_STACK = 8,
    VAR_UNKNOWN = 9,
    VAR_LIST = 10,
};

struct moxelVar {
    char* value;  // heap text; may be NULL. Struct root/member: an address as unsigned decimal
    char* name;   // heap copy without any leading "::"; NULL marks a dead record (skipped)
    int type;     // VAR_AUTO ..
    int size;     // struct/member byte length; for a plain value above 0: a binary value of size bytes
    uint8_t is_pointer;
    uint8_t is_constant;
    uint8_t is_protected;  // the global record behind a static; unset refuses it
    uint8_t ignore_case;   // arrays: subscripts looked up without case
    linked_list* list;     // struct root: its members
    alignas(8) unsigned char variant[16];  // VARIANT slot of VAR_VARIANT values; zero at creation
    int level;             // level of the frame that created the record (0 for constants)
    moxelVar* parent;      // link target; NULL for an ordinary variable
    Stack* stack;          // VAR_STACK items
    hash_table* table;     // VAR_ARRAY elements, VAR_DICTIONARY entries
    moxelVar* next;        // next record of the frame's list
    uint8_t changed;       // set by every assignment (vwait waits for it)
    uint8_t real_kind;     // see real_of
    uint8_t real_negative;
    char* subscript;       // link to one array element: the element's subscript
    int32_t link_count;    // links whose parent is this record (store upkeep)
    // strlen(value), remembered for the value block text_len_of; any other block means unknown.
    // Writers that keep the block and change its text in place call moxelCommitEdit.
    size_t text_len;
    const char* text_len_of;
    // Short names live here (name points at it): only the store creates and frees names.
    char name_inline[24];
    // The value read as a plain decimal integer, remembered for the block int_of while the
    // remembered length stands too (text_len_of == value): the text stays the truth, any writer
    // that keeps the block records its new length or commits its edit, and both drop this.
    int64_t int_value;
    const char* int_of;
    // What the expression readers take the value for when it is no plain integer, remembered for
    // the block real_of under the same rule as int_of: real_kind a MOXEL_NUM_* (a real, with its
    // fixed form real_fixed and sign real_negative when the text is exactly that, or no number at
    // all), real_value the double the text reads back as.
    double real_value;
    int64_t real_fixed;
    const char* real_of;
    // The value cut into list elements by the access commands' reader, good for the block
    // split_of while the remembered length stands too: writers drop it as they drop int_of, and
    // an edit in place forgets the length, so a hit costs no look at the text.
    moxelListSplit* split;
    const char* split_of;
    // lset's form of the value (core/list_form.h), good for the block form_of while the
    // remembered length stands and is the form's: writers drop it with the split. NULL with
    // form_of the value: lset wrote this value (the next lset makes its form).
    moxelListForm* form;
    const char* form_of;
    // A dictionary's text as $name reads it (dict_text_len characters), kept while the table's
    // stamp is dict_text_of (moxelDictVarText).
    char* dict_text;
    size_t dict_text_len;
    uint64_t dict_text_of;
};

// The text length of var->value (0 for none), without a scan while the value is unchanged.
inline size_t moxelVarTextLength(moxelVar* var) {
    if (!var->value) return 0;
    if (var->text_len_of != var->value) {
        // The text may have been edited in place since its numbers were read.
        var->text_len = __builtin_strlen(var->value);
        var->text_len_of = var->value;
        var->int_of = var->real_of = nullptr;
    }
    return var->text_len;
}
// Frees the kept split and lset form of var's value (see moxelVarListSplit): a changed value
// holds no copy of what it was.
void moxelDropVarSplit(moxelVar* var);
// Whether var keeps anything that moxelDropVarSplit frees.
inline bool moxelVarKeepsSplit(const moxelVar* var) { return var->split || var->form_of; }
// A writer that knows the new length of var->value records it.
inline void moxelVarKnowTextLength(moxelVar* var, size_t n) {
    var->text_len = n;
    var->text_len_of = var->value;
    var->int_of = var->real_of = nullptr;
    if (moxelVarKeepsSplit(var)) moxelDropVarSplit(var);
}
// A writer that just wrote the plain decimal text of v (and recorded its length) records v.
inline void moxelVarKnowInt(moxelVar* var, int64_t v) {
    var->int_value = v;
    var->int_of = var->value;
}
// How the expression readers take a value as a number: a plain decimal integer (ival), a real
// in the fixed "%.15f" form (negative, ival its digits as moxelOpReadFixed reads them, rval), any
// other real text moxelOpReadReal takes (rval), or no number (the text goes on as text).
enum : uint8_t { MOXEL_NUM_TEXT = 0, MOXEL_NUM_INT, MOXEL_NUM_FIXED, MOXEL_NUM_REAL };
struct moxelVarNumber {
    uint8_t kind;
    bool negative;
    int64_t ival;
    double rval;
};
// The number var's value text (a plain value, not binary) reads as, remembered with the record
// until the text changes: a read again costs no parse.
void moxelVarNumberOf(moxelVar* var, moxelVarNumber* num);
// The same reading of text[0 .. len) (no NUL inside), nothing remembered.
void moxelReadNumberText(const char* text, size_t len, moxelVarNumber* num);
// A writer that just wrote a text (and recorded its length) whose number it knows records it.
inline void moxelVarKnowNumber(moxelVar* var, const moxelVarNumber& num) {
    if (num.kind == MOXEL_NUM_INT) {
        moxelVarKnowInt(var, num.ival);
        return;
    }
    var->real_kind = num.kind;
    var->real_negative = num.negative;
    var->real_fixed = num.ival;
    var->real_value = num.rval;
    var->real_of = var->value;
}
// The expression engine notes the number of a short text it has just made (an expression's
// value): a writer that stores exactly that text next takes the number with it rather than
// reading it again (the text is compared, so a stale note costs nothing but the compare).
void moxelNoteNumberText(const char* text, size_t n, const moxelVarNumber& num);
// The list elements of var's value as moxelListItems reads them (empty elements kept), split once
// for the value and kept with the record until it changes: NULL when the value's length is not
// remembered (it was edited in place) or memory runs out. Borrowed from the record.
moxelListSplit* moxelVarListSplit(moxelVar* var);

// The text $name gives for a dictionary variable (its length in *len), made when the table has
// changed since it was last made and kept with the record: reading it again costs no rendering.
// Borrowed from the record.
const char* moxelDictVarText(moxelVar* var, size_t* len);
// The table behind word when word is var's kept dictionary text (a word the evaluator lent, see
// moxelWordSource) and the table is unchanged since it was made: its entries are what the text
// says. NULL otherwise (read the text).
hash_table* moxelDictWordTable(moxelVar* var, const char* word);
// Frees a dictionary variable's kept text.
void moxelDropDictText(moxelVar* var);

// The integer a plain decimal value text stands for, when it is one (remembered).
bool moxelVarPlainInt(moxelVar* var, int64_t* out);

// The store's reader of a variable's value (the evaluator's var_value seam while no other is put
// in its place).
int moxelStoreVarValue(moxelInterp* interp, const char* name, char** value);

// The subscript of an element name whose "(" is at open and ")" at close: quotes trimmed from both
// ends, backslash-blank pairs made blanks. A new heap text.
char* moxelElementSubscript(const char* open, const char* close);

// ---- Lookup ---------------------------------------------------------------------------------------
// level -1 searches the current frame, any other value the root frame; a "::" name always the
// root frame. A link answers with its target (an element link with itself, its value refreshed
// from the element). NULL: not found (also for a link whose target is gone).
moxelVar* moxelGetVar(moxelInterp* interp, const char* name, int level);
// The newest record whose name matches the wildcard pattern; frame choice as moxelGetVar.
moxelVar* moxelGetVarGlob(moxelInterp* interp, const char* pattern, uint16_t nocase, int level);
int moxelVarExists(moxelInterp* interp, const char* name);
// The record of exactly this name in one frame, links not followed (NULL names skipped).
moxelVar* moxelFindVarInFrame(moxelCallFrame* frame, const char* name);
// The end of a link chain (the record itself when it is no link).
moxelVar* moxelVarTarget(moxelVar* var);

// The record a name stands for when it is an ordinary variable of the frame: no link, VAR_AUTO,
// no pointer, not constant. NULL otherwise (use the general routines).
moxelVar* moxelFindPlainVar(moxelInterp* interp, const char* name);
// An assignment of n text bytes to such a record.
void moxelWritePlainVar(moxelVar* var, const char* text, size_t n);
// The same for n bytes that hold no NUL (its length is then known without a scan).
void moxelWritePlainVarText(moxelVar* var, const char* text, size_t n);
// incr's kernel, for its handler and the inline incr: value + step (wrapping) as incr writes it
// (unsigned: as an unsigned number) into buf (24 bytes), stored in var when given (such a record),
// remembered as that number when the text reads back as it. Returns the text's length.
inline int moxelIncrPlainVar(moxelVar* var, int64_t value, int64_t step, bool as_unsigned, char* buf) {
    int64_t next = moxelIntAdd(value, step);
    int n = as_unsigned ? moxelFormatUnsigned(buf, static_cast<uint64_t>(next)) : moxelFormatInt(buf, next);
    if (var) {
        moxelWritePlainVarText(var, buf, static_cast<size_t>(n));
        // INT64_MIN's text and an unsigned one above INT64_MAX are no plain decimal (moxelVarPlainInt).
        if (next != INT64_MIN && (next >= 0 || !as_unsigned)) moxelVarKnowInt(var, next);
    }
    return n;
}

// ---- Assignment ------------------------------------------------------------------------------------
// 0 done, 1 refused. Creates a plain variable when needed.
int moxelSetVar(moxelInterp* interp, const char* name, const char* value);
// A binary value of size bytes (NUL bytes allowed); size is stored in the record. 0 / 1.
int moxelSetVarBinary(moxelInterp* interp, const char* name, const char* bytes, int size);
// A constant in the current frame; overwrite rewrites an existing one. 0 / 1.
int moxelSetConst(moxelInterp* interp, const char* name, const char* value, uint8_t is_protected,
                  int overwrite);
// 1 done, 0 when the variable is not found.
int moxelSetVarType(moxelInterp* interp, const char* name, int type);
int moxelSetVarSize(moxelInterp* interp, const char* name, int size);
int moxelSetVarPointer(moxelInterp* interp, const char* name, uint16_t flag);
// The core of set: assigns (value given) or reads (NULL); the value becomes the result.
int moxelAssignVar(moxelInterp* interp, const char* name, const char* value, uint16_t report);
// The result becomes var's value, standing for it (moxelResolveResult) where var is a plain
// text variable: false, nothing changed, otherwise. For a command the evaluator lets do so.
bool moxelResultStandsFor(moxelInterp* interp, moxelVar* var);
// The same for a value that is value_of's own text (a word the evaluator lent): a long result may
// stand for value_of. The caller makes sure the assignment cannot change value_of.
int moxelAssignVarFrom(moxelInterp* interp, const char* name, const char* value, uint16_t report, moxelVar* value_of);
// After a command changed var->value in place: carries it to the link targets (an element link
// stores into its array) and sets changed.
void moxelRefreshLinks(moxelVar* var);
// After an edit of var->value in place: the remembered length goes; refresh carries the edit to
// links and sets changed, otherwise only a link to an element gets the new value (the element is
// the variable and must not go stale) and changed stays as it was.
void moxelCommitEdit(moxelVar* var, bool refresh);

// ---- Removal ---------------------------------------------------------------------------------------
// Removes a VAR_AUTO, VAR_STRUCT or VAR_FIELD record of the current frame (root for "::"),
// matched exactly (a link: the link only). 1 removed, 0 not.
int moxelUnsetVar(moxelInterp* interp, const char* name);
// 0 done, 1 failed.
int moxelUnsetStruct(moxelInterp* interp, const char* name, int report);
// Unlinks one record of a frame and frees it (its table, stack and list too unless it is a link).
// Any type. 1 removed, 0 when the record is not on the frame's list.
int moxelRemoveVarRecord(moxelInterp* interp, moxelCallFrame* frame, moxelVar* var);

// ---- Records and frames ----------------------------------------------------------------------------
// A zeroed record with copies of name (without "::") and value (NULL: ""), type VAR_AUTO. NULL
// when memory runs out.
moxelVar* moxelNewVarRecord(const char* name, const char* value, int level);
// Pushes a record at the head of a frame's list.
void moxelPushVar(moxelCallFrame* frame, moxelVar* var);
// Frees every record of a frame (struct roots with their blocks) and its index.
void moxelFreeFrameVars(moxelInterp* interp, moxelCallFrame* frame);
// A new plain variable of a frame, name (name_len characters, no "::") and value (value_len
// bytes) copied, pushed without looking the name up: the caller knows the frame has no record of
// that name (a procedure's formals in its new frame). slot: the name's number in the frame's
// layout when known (a formal's), else -1. NULL when memory runs out.
moxelVar* moxelBindLocal(moxelCallFrame* frame, const char* name, size_t name_len, const char* value,
                         size_t value_len, int slot = -1);
// Opens a frame one level below the current one and makes it current; NULL when memory runs out.
moxelCallFrame* moxelPushCallFrame(moxelInterp* interp, const char* proc_name);
// Removes the current frame with its variables and makes its parent current (never the root).
void moxelDropCallFrame(moxelInterp* interp);
// The frame of exactly this level, searched from the current frame upward; NULL when none.
moxelCallFrame* moxelFrameAtLevel(moxelInterp* interp, int level);

// ---- Element references and the indirect resolver --------------------------------------------------
// ref: name(subscript), optional leading "$". 1 found; *out (when given) borrows the element text.
int moxelLookupVar(moxelInterp* interp, const char* ref, char** out, uint16_t nocase);
// New heap texts or NULL.
char* moxelResolveVarName(moxelInterp* interp, const char* text);
char* moxelVarValueForEval(moxelInterp* interp, const char* text);
char* moxelResolveScopedRef(moxelInterp* interp, const char* ref);
// A plain variable's value text, borrowed (valid until the next change of variables): 0 and
// *text set; 1 not found; -1 when the value needs the general read (the evaluator's variable
// hook, which may not be this store's).
int moxelReadVarText(moxelInterp* interp, const char* name, const char** text, size_t* len = nullptr);
// Where one reader of a name (a token, an expression leaf) remembers the record it found, good
// while that frame's records stay as they are.
struct moxelVarSite {
    uint64_t serial = 0;
    uint32_t gen = 0;
    moxelVar* rec = nullptr;
    // In frames with a layout: the layout seen last and the name's slot in it (-1: none).
    uint64_t layout_id = 0;
    int32_t slot = -1;
};
// The slot path of moxelReadVarIntAt, inline for the integer evaluator: the value of the record
// that site's slot holds in the current frame of a compiled procedure, when it is an ordinary
// variable whose text was read as an integer before and is unchanged since. False leaves the
// read to moxelReadVarIntAt. The caller checks that the store's reader is in place.
inline bool moxelSlotInt(const moxelInterp* interp, const char* name, const moxelVarSite* site, int64_t* out);

// The same slot path for the real evaluator: the number of such a record whose text was read as
// one before (moxelVarNumberOf) and is unchanged since. False leaves the read to
// moxelReadVarNumberAt; the caller checks that the store's reader is in place.
inline bool moxelSlotNumber(const moxelInterp* interp, const char* name, const moxelVarSite* site,
                            moxelVarNumber* out);
// The record moxelFindVarAt would give with compiled forms on, when the current frame's slot that
// site remembers holds it; NULL when the slot does not answer (look it up that way).
inline moxelVar* moxelSlotFind(const moxelInterp* interp, const char* name, const moxelVarSite* site);

// The numbered variable names of a compiled procedure's body (formals first), shared by all its
// frames; names are added as its readers meet them, up to MOXEL_FRAME_SLOTS.
constexpr int MOXEL_FRAME_SLOTS = 8;
struct moxelVarLayout {
    uint64_t id;  // unique for the life of the process
    int32_t count;
    char* names[MOXEL_FRAME_SLOTS];
};
// A layout holding the named formals of a procedure first (as many as fit); NULL when memory runs
// out. Freed with moxelFreeVarLayout.
moxelVarLayout* moxelNewVarLayout(const char* const* names, int count);
void moxelFreeVarLayout(moxelVarLayout* layout);
// moxelReadVarText, looking in site first and leaving what it found there (site may be NULL).
int moxelReadVarTextAt(moxelInterp* interp, const char* name, moxelVarSite* site, const char** text, size_t* len);
// The ordinary variable whose text that read would give (its value), or NULL for anything else.
moxelVar* moxelReadVarAt(moxelInterp* interp, const char* name, moxelVarSite* site);
// That read with the number the text stands for (moxelVarNumberOf): 0 with *text, *len and
// *num; 1 not found; -1 when the value needs the general read.
int moxelReadVarNumberAt(moxelInterp* interp, const char* name, moxelVarSite* site, const char** text, size_t* len,
                         moxelVarNumber* num);
// The dictionary variable that read finds (through links), whose text is moxelDictVarText; NULL
// for anything else.
moxelVar* moxelReadDictVarAt(moxelInterp* interp, const char* name, moxelVarSite* site);
// The same for a value read as a number: 0 with *value when the text is a plain decimal integer
// (see moxelPlainDecimal), 1 not found, -1 anything else.
int moxelReadVarIntAt(moxelInterp* interp, const char* name, moxelVarSite* site, int64_t* value);
// The record a name finds (a "::" name in the root frame, otherwise in the current frame), links
// not followed, looking in site first and leaving what it found there (site may be NULL). NULL
// when there is none.
moxelVar* moxelFindVarAt(moxelInterp* interp, const char* name, moxelVarSite* site);
// An assignment of n text bytes (holding no NUL) through a record found for a name, as set makes
// it: an ordinary variable, or a link's target and the link. Returns the record written (the
// target); NULL, with nothing changed, for anything else (elements, constants, pointers,
// containers: moxelAssignVar handles those).
moxelVar* moxelWriteVarFound(moxelVar* found, const char* text, size_t n);
// The same for a short text whose number (as moxelVarNumberOf would read it) the writer knows.
moxelVar* moxelWriteVarNumber(moxelVar* found, const char* text, size_t n, const moxelVarNumber& num);
// From this length on, set's result may stand for the variable (moxelResultStandsFor) rather than
// hold the value once more.
constexpr size_t MOXEL_RESULT_STANDS_FROM = 1 << 16;
// set's kernel, for its handler (moxelAssignVar) and the inline set: text (n bytes, no NUL,
// terminated) assigned as moxelWriteVarFound does, or, found NULL, to a new plain variable of that
// name (moxelSetVar), and made the result: a long one standing for the variable when may_stand
// (the evaluator lets set do so), nothing when text_is_result (the result holds it already).
// False, nothing changed, where moxelAssignVar has more to do or to report.
inline bool moxelSetText(moxelInterp* interp, const char* name, moxelVar* found, const char* text, size_t n,
                         bool may_stand, bool text_is_result) {
    moxelVar* var = nullptr;
    if (found) {
        if (!(var = moxelWriteVarFound(found, text, n))) return false;
        text = var->value;  // the variable's own copy: text may have been the value just replaced
    } else if (moxelSetVar(interp, name, text)) {
        return false;
    }
    if (n >= MOXEL_RESULT_STANDS_FROM && may_stand &&
        moxelResultStandsFor(interp, var ? var : moxelGetVar(interp, name, -1)))
        return true;
    if (text_is_result) return true;
    if (n > 0 && n < 256) moxelSetShortResult(interp, text, n);
    else moxelSetResult(interp, text, static_cast<int>(n));
    return true;
}
// The interpreter result after a successful read of the named variable, or NULL.
const char* moxelDeref(moxelInterp* interp, const char* text);

// ---- References read as a word reads them ----------------------------------------------------------
// Every reader that substitutes "$..." itself (expr, let, switch) goes through these, so that a
// reference reads the same there as in a word of a command.
//
// The length of the variable reference starting at text[0] == '$' as the evaluator's tokenizer
// cuts it: "$name", "$::name", "${name}", "$$name", each with an optional "(subscript)" (nested
// parentheses counted). 0 when the "$" names nothing (it stands for itself).
size_t moxelVarRefLength(const char* text, size_t len);
// The element key that a subscript text stands for: trimmed of blanks and tabs, backslash-blank
// pairs made blanks, then substituted once (variables, brackets; values stay data). 0 with a new
// heap text in *key; 1 when it gives the empty text; 2 when its substitution failed (the failing
// part reported itself). 1 and 2 are reported in the evaluator's words when report is set.
int moxelSubstSubscript(moxelInterp* interp, const char* sub, size_t sub_len, char** key, uint16_t report);
// The value of text[0 .. len), exactly one reference as moxelVarRefLength measures it:
//   0  *value gets a new heap text;
//   1  it names nothing: no such variable, no such element, an empty key, an indirect name
//      that resolves to nothing;
//   2  it could not be read: the subscript's substitution failed (reported by the failing part),
//      or text is not one reference.
// When report is set, everything but a plain name without a subscript is reported in the
// evaluator's words (that one the caller words: each command has its own message for it).
// "${name}(sub)" is the element of the array of that braced name; "$$name(sub)" the variable
// that the element names.
int moxelSubstVarRef(moxelInterp* interp, const char* text, size_t len, char** value, uint16_t report);
// The common case of such a reference read without copies: "$name(key)" with a plain array
// name and a key of plain characters or "$var" of a plain variable, whose element exists. 0 and
// *value borrows the element's text (valid until the next change of variables); -1 for
// anything else, nothing reported (read it with moxelSubstVarRef), and always with compiled forms
// off (MOXEL_COMPILE=off).
int moxelReadElementRef(moxelInterp* interp, const char* text, size_t len, const char** value);
// The same with the array's record found through site and a "$name" key's variable through
// key_site (the reader's own; either may be NULL).
int moxelReadElementRefAt(moxelInterp* interp, const char* text, size_t len, moxelVarSite* site,
                          moxelVarSite* key_site, const char** value);
// The array variable a name finds through site (links followed), when it is an array of this
// store with its table; NULL for anything else (an element link, another type, none).
moxelVar* moxelFindArrayAt(moxelInterp* interp, const char* name, moxelVarSite* site);
// set's store into an element of an existing array found that way: key (not empty, a subscript
// as set cleans it already) gets value. False, nothing changed, where the general path must
// decide (no such array, a constant, memory running out).
bool moxelSetElementAt(moxelInterp* interp, const char* name, moxelVarSite* site, const char* key,
                       const char* value);
// True for such a reference that is a plain name: no subscript, no indirection.
inline bool moxelVarRefIsPlain(const char* text, size_t len) {
    return len >= 2 && text[1] != '$' && text[1] != '{' && text[len - 1] != ')';
}

// ---- Seams ------------------------------------------------------------------------------------------
// Fills the evaluator's and the interpreter's variable hooks.
void moxelInstallVarHooks();

// The layout id of a compiled procedure's frame; 0 for a frame without one (ids start at 1).
inline uint64_t moxelFrameLayoutId(const moxelCallFrame* frame) {
    return frame && frame->layout ? frame->layout->id : 0;
}
// The record the slot that site remembers holds in frame (whose layout id is layout_id) for name;
// NULL when the slot does not answer.
inline moxelVar* moxelSlotRecordIn(const moxelCallFrame* frame, uint64_t layout_id, const char* name,
                                   const moxelVarSite* site) {
    if (!layout_id || site->layout_id != layout_id || site->slot < 0 || name[0] == ':') return nullptr;
    return frame->slots[site->slot];
}
// That record when it is an ordinary variable holding a plain text of remembered length, so that
// the numbers it keeps for its value block stand; NULL otherwise.
inline const moxelVar* moxelSlotPlainRecordIn(const moxelCallFrame* frame, uint64_t layout_id, const char* name,
                                              const moxelVarSite* site) {
    const moxelVar* rec = moxelSlotRecordIn(frame, layout_id, name, site);
    if (!rec || !rec->value || rec->text_len_of != rec->value) return nullptr;
    if (rec->parent || rec->type != VAR_AUTO || rec->is_pointer || rec->size > 0) return nullptr;
    return rec;
}
// The same tests as moxelSlotPlainRecordIn, the kept integer's first: integer conditions are its
// hottest reader.
inline bool moxelSlotInt(const moxelInterp* interp, const char* name, const moxelVarSite* site, int64_t* out) {
    const moxelCallFrame* frame = interp->callframe;
    const moxelVarLayout* layout = frame ? frame->layout : nullptr;
    if (!layout || site->layout_id != layout->id || site->slot < 0 || name[0] == ':') return false;
    const moxelVar* rec = frame->slots[site->slot];
    if (!rec || !rec->value || rec->int_of != rec->value || rec->text_len_of != rec->value) return false;
    if (rec->parent || rec->type != VAR_AUTO || rec->is_pointer || rec->size > 0) return false;
    *out = rec->int_value;
    return true;
}
inline moxelVar* moxelSlotFind(const moxelInterp* interp, const char* name, const moxelVarSite* site) {
    const moxelCallFrame* frame = interp->callframe;
    return moxelSlotRecordIn(frame, moxelFrameLayoutId(frame), name, site);
}
inline bool moxelSlotNumber(const moxelInterp* interp, const char* name, const moxelVarSite* site,
                            moxelVarNumber* out) {
    const moxelCallFrame* frame = interp->callframe;
    const moxelVar* rec = moxelSlotPlainRecordIn(frame, moxelFrameLayoutId(frame), name, site);
    if (!rec) return false;
    if (rec->int_of == rec->value) {
        out->kind = MOXEL_NUM_INT;
        out->ival = rec->int_value;
        return true;
    }
    if (rec->real_of != rec->value) return false;
    out->kind = rec->real_kind;
    out->negative = rec->real_negative;
    out->ival = rec->real_fixed;
    out->rval = rec->real_value;
    return true;
}
