// encrypt.cpp -- encrypt and decrypt: scrambled values written as Base64.
#include "commands/encrypt.h"

#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/eval.h"
#include "core/vars.h"
#include "lib/digest.h"
#include "lib/random.h"
#include "lib/strings.h"

namespace {

bool is_encrypt_word(const char* word) { return strcmp(word, "encrypt") == 0 || strcmp(word, "decrypt") == 0; }

// The value (argument 1 or, with "-var", the variable it names) and the password (the last later
// word that is not "-var"). NULL input after a reported error.
struct Input {
    const char* bytes = nullptr;
    size_t length = 0;
    const char* password = "";
};

bool read_input(moxelInterp* interp, int argc, char** argv, bool binary_whole, Input* in) {
    bool by_var = false;
    for (int i = 2; i < argc; i++) {
        if (strcmp(argv[i], "-var") == 0) by_var = true;
        else in->password = argv[i];
    }
    if (!by_var) {
        in->bytes = argv[1];
        in->length = strlen(argv[1]);
        // A binary word (a binary variable's value, a bracket's binary result) is all of its bytes.
        size_t word = moxelWordLength(argv, 1);
        if (binary_whole && word != SIZE_MAX && word > in->length) in->length = word;
        return true;
    }
    moxelVar* var = moxelGetVar(interp, argv[1], -1);
    if (!var) {
        moxelReportError(interp, "%s: Variable '%s' not found at level %i in %s\r\n", argv[0], argv[1],
                         moxelFrameLevel(interp), moxelProcName(interp));
        return false;
    }
    if (var->type != VAR_AUTO) {
        moxelReportError(interp, "%s: Can't %s type '%s' at level %i in %s\r\n", argv[0],
                         strcmp(argv[0], "decrypt") == 0 ? "decrypt" : "encrypt", moxelVarTypeName(var->type),
                         moxelFrameLevel(interp), moxelProcName(interp));
        return false;
    }
    in->bytes = var->value ? var->value : "";
    // A binary value is all of its bytes, NUL bytes included.
    in->length = binary_whole && var->size > 0 && var->value ? static_cast<size_t>(var->size) : strlen(in->bytes);
    return true;
}

void scramble(unsigned char* bytes, size_t n, const char* password) {
    // An empty password leaves the bytes as they are; the generator is left alone too.
    if (!*password) return;
    seed_rand(static_cast<uint32_t>(scramble_key_sum(password)));
    xor_scramble(bytes, n, password);
}

bool is_b64_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}
bool is_line_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// 1: standard Base64 (groups of four, "=" only as the padding of the last group; line breaks and
// blanks between them allowed); 0: empty; -1: anything else.
int base64_shape(const char* text) {
    size_t count = 0, pad = 0;
    for (const char* p = text; *p; p++) {
        if (is_line_space(*p)) continue;
        if (*p == '=') {
            ++pad;
        } else if (!is_b64_char(*p) || pad) {
            return -1;
        }
        ++count;
    }
    if (count == 0) return 0;
    if (count % 4 != 0 || pad > 2) return -1;
    return 1;
}

}  // namespace

int moxelIsSecretArg(int argc, char** argv, int index) {
    if (!argv || index < 2 || index >= argc || !argv[0] || !argv[index]) return 0;
    if (is_encrypt_word(argv[0])) return strcmp(argv[index], "-var") != 0;
    return 0;
}

int moxelEncryptSecretNamed(const char* text, size_t len) {
    return moxelTextMayCommand(text, len, "encrypt", 7, false) || moxelTextMayCommand(text, len, "decrypt", 7, false);
}

// encrypt value password ?-var?
int moxelCommandEncrypt(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    Input in;
    if (!read_input(interp, argc, argv, true, &in)) return MOXEL_ERROR;
    if (in.length == 0) {
        moxelSetResult(interp, "", 0);
        return MOXEL_OK;
    }
    if (in.length > (SIZE_MAX - 3) / 4 || !moxelCheckValueSize(interp, (in.length + 2) / 3 * 4, argv[0]))
        return MOXEL_ERROR;
    unsigned char* copy = reinterpret_cast<unsigned char*>(moxelCopyText(in.bytes, in.length));
    scramble(copy, in.length, in.password);
    char* encoded = nullptr;
    EncodeString64(copy, &encoded, in.length, 0, 0);
    free(copy);
    if (!encoded) {
        moxelSetResult(interp, "", 0);
        return MOXEL_ERROR;
    }
    moxelSetResult(interp, encoded, 0);
    free(encoded);
    return MOXEL_OK;
}

// decrypt text password ?-var?
int moxelCommandDecrypt(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    Input in;
    if (!read_input(interp, argc, argv, false, &in)) return MOXEL_ERROR;
    int shape = base64_shape(in.bytes);
    if (shape == 0) {
        moxelSetResult(interp, "", 0);
        return MOXEL_OK;
    }
    if (shape < 0) {
        moxelSetResult(interp, "", 0);
        moxelReportError(interp, "%s: Not a Base64 text at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    char* bytes = nullptr;
    size_t n = DecodeString64(in.bytes, &bytes);
    if (n == 0 || !bytes) {
        free(bytes);
        moxelSetResult(interp, "", 0);
        return MOXEL_OK;
    }
    scramble(reinterpret_cast<unsigned char*>(bytes), n, in.password);
    // All restored bytes stand in the result: a value holding NUL bytes comes back whole.
    moxelSetResultText(interp, bytes, n);
    free(bytes);
    return MOXEL_OK;
}
