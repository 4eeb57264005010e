// let target ?target ...? op ?word ...?
#include "core/let.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/element_names.h"
#include "core/errors.h"
#include "core/expr.h"
#include "core/vars.h"
#include "lib/numbers.h"
#include "lib/strings.h"

namespace {

// Assigns to one or more targets, which are the words before the first operator word. What follows
// the operator is worked out before the targets are touched, so a failure there stores nothing.
// The targets are then handled from left to right, as array elements or plain variables, and each
// store also sets the interpreter's result, so the command yields the last value stored. Steps by
// one use 64-bit integers, while += and -= on plain variables use doubles.
enum LetOp { OP_SET, OP_LIST, OP_INC, OP_DEC, OP_ADD, OP_SUB, OP_NONE };

// The position in the table is cast to LetOp, so words and the enum must keep the same order: "+="
// is at index 4, which is OP_ADD.
LetOp operator_of(const char* word) {
    static const char* const words[] = {"=", ":=", "++", "--", "+=", "-="};
    for (int i = 0; i < 6; ++i)
        if (strcmp(word, words[i]) == 0) return static_cast<LetOp>(i);
    return OP_NONE;
}

// A word that is one variable reference ("$x", "$a($i)", "${n}", ...) is read as a word reads it,
// into *value. false when the word is something else (it is then evaluated); a reference that
// reads nothing gives *code 1, reported.
bool referenced_value(moxelInterp* interp, const char* word, const char* command, char** value, int* code) {
    size_t n = strlen(word);
    // The reference must span the whole word; one with text after it is left to the caller's other
    // branches.
    if (moxelVarRefLength(word, n) != n) return false;
    int status = moxelSubstVarRef(interp, word, n, value, 1);
    // word + 1 skips the dollar sign, so the message for "$x" names x.
    if (status == 1 && moxelVarRefIsPlain(word, n))
        moxelReportError(interp, "%s: Variable '%s' not found at level %i in %s\r\n", command, word + 1, interp->level,
                         moxelProcName(interp));
    *code = status == 0 ? MOXEL_OK : MOXEL_ERROR;
    return true;
}

// 64-bit step that wraps instead of overflowing.
int64_t step(int64_t value, LetOp op) {
    // Signed overflow is undefined in C++, unsigned is not: the largest int64_t plus one comes out
    // as the smallest.
    uint64_t u = static_cast<uint64_t>(value);
    u = op == OP_INC ? u + 1 : u - 1;
    return static_cast<int64_t>(u);
}

void store_number(moxelInterp* interp, const char* name, int64_t value, bool element, const std::string& array,
                  const std::string& subscript) {
    // The longest value, -9223372036854775808, takes 20 characters and a terminator.
    char digits[24];
    snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
    if (element)
        moxelSetArrayElement(interp, array.c_str(), subscript.c_str(), digits, 0, 0, 0);
    else
        moxelSetVar(interp, name, digits);
    moxelSetResult(interp, digits, 0);
}

}  // namespace

int moxelCommandLet(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    int op_index = 0;
    LetOp op = OP_NONE;
    // Starts at 2 so that argv[1] is a target whatever it says. For "let a b = 5" op_index becomes
    // 3, the targets are words 1 and 2, and the value starts at word 4.
    for (int i = 2; i < argc; ++i) {
        op = operator_of(argv[i]);
        if (op != OP_NONE) {
            op_index = i;
            break;
        }
    }
    if (op == OP_NONE) return moxelWrongArgs(interp, argc, argv);

    int code = MOXEL_OK;
    char* value = nullptr;
    int first = op_index + 1;
    if (first < argc) {
        if (referenced_value(interp, argv[first], argv[0], &value, &code)) {
            // Nothing is stored when the reference reads nothing.
            if (code != MOXEL_OK) return code;
        } else if (op == OP_LIST) {
            // The := operator joins the words as text and does not evaluate them.
            value = moxelJoinArgs(argv, argc, first);
            if (!value) {
                // Called for its report alone, with a size no limit can exceed; the return value
                // is not needed.
                moxelCheckValueSize(interp, SIZE_MAX, argv[0]);
                return MOXEL_ERROR;
            }
        } else {
            // The length is checked before the words are put together, so an oversized expression
            // is refused without building it.
            if (!moxelCheckValueSize(interp, moxelJoinedLength(argv, argc, first, 0), argv[0])) return MOXEL_ERROR;
            std::string text;
            // Words are appended with no space between them: "1", "+", "2" become "1+2".
            for (int i = first; i < argc; ++i) text += argv[i];
            code = moxelExprEval(interp, text.c_str(), &value);
            if (code != MOXEL_OK) {
                // Reported by the evaluator; nothing is stored.
                free(value);
                return code;
            }
        }
    }

    // Clears what evaluation may have left, so the result is empty when no target stores anything.
    moxelSetResult(interp, "", 0);
    for (int t = 1; t < op_index; ++t) {
        const char* target = argv[t];
        std::string array, subscript;
        bool element = moxelSplitElementToLast(target, &array, &subscript);
        if (element) {
            if (op == OP_INC || op == OP_DEC) {
                char* current = nullptr;
                // An element that cannot be read is skipped and not created, whereas a plain
                // variable below starts from 0.
                if (moxelGetArrayElement(interp, array.c_str(), subscript.c_str(), &current, 0) && current)
                    store_number(interp, target, step(atoi64(current), op), true, array, subscript);
            } else {
                // value is null when nothing follows the operator, and the target then receives
                // empty text.
                const char* text = value ? value : "";
                moxelSetArrayElement(interp, array.c_str(), subscript.c_str(), text, 0, 0, 0);
                moxelSetResult(interp, text, 0);
            }
            continue;
        }
        switch (op) {
        case OP_INC:
        case OP_DEC: {
            moxelVar* var = moxelGetVar(interp, target, -1);
            // A missing or empty variable counts as 0, so ++ makes it 1 and -- makes it -1.
            int64_t current = var && var->value && var->value[0] ? atoi64(var->value) : 0;
            store_number(interp, target, step(current, op), false, array, subscript);
            break;
        }
        case OP_ADD:
        case OP_SUB: {
            char* amount = nullptr;
            // Evaluated again for every plain target, so a later one sees what earlier ones have
            // stored.
            int status = moxelExprEval(interp, argv[argc - 1], &amount);
            if (status != MOXEL_OK) {
                free(amount);
                code = status;
                // Leaves the switch, not the loop: the remaining targets are still handled, and
                // the recorded status is returned at the end.
                break;
            }
            moxelVar* var = moxelGetVar(interp, target, -1);
            double result = 0;
            if (var && var->value && var->value[0]) {
                double base = atof_text(var->value);
                double delta = atof_text(amount ? amount : "");
                result = op == OP_ADD ? base + delta : base - delta;
            }
            free(amount);
            // With "%f" the largest double has 309 digits before the point, so sign, point and six
            // decimals fit easily.
            char text[400];
            if (format_double(text, sizeof text, "%f", result) < 0) text[0] = '\0';
            moxelSetVar(interp, target, text);
            moxelSetResult(interp, text, 0);
            break;
        }
        // Serves = and :=, whose value is ready by now.
        default: {
            const char* text = value ? value : "";
            moxelSetVar(interp, target, text);
            moxelSetResult(interp, text, 0);
            break;
        }
        }
    }
    // Freed after the loop because several targets may read the same text.
    free(value);
    return code;
}
