// escapes.cpp -- escapes, URL and Base64 coding, hex texts, MD5 and binary values.
#include "commands/escapes.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

#include "core/options.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/live_blocks.h"
#include "core/vars.h"
#include "lib/buffer.h"
#include "lib/digest.h"
#include "lib/files.h"
#include "lib/numbers.h"
#include "lib/strings.h"
#include "platform/filesystem.h"

namespace {

// Two digit sets, since the case of the digits is part of each command's output: binary tohex
// writes lower case, while tohex and the URL encoder write upper case.
const char kLowerHex[] = "0123456789abcdef";
const char kUpperHex[] = "0123456789ABCDEF";

// Bytes of a variable as the commands here read them: size bytes of a binary value, else its text.
size_t value_bytes(const moxelVar* var) {
    // A variable without a value counts as 0 bytes, so callers can pair this count with "" as the
    // data. A size of 0 marks a plain text, which ends at its first NUL byte.
    if (!var->value) return 0;
    return var->size > 0 ? static_cast<size_t>(var->size) : std::strlen(var->value);
}

// The data must be unsigned, so that the shift gives an index from 0 to 15 also for bytes above
// 127. The byte 63, for example, gives digits[3] and digits[15], written "3F" with the upper-case
// set. The result is set from a temporary block that is freed here.
void set_hex_result(moxelInterp* interp, const unsigned char* data, size_t n, const char* digits) {
    char* hex = static_cast<char*>(std::malloc(2 * n + 1));
    if (!hex) moxelOutOfMemory("hex");
    for (size_t i = 0; i < n; ++i) {
        hex[2 * i] = digits[data[i] >> 4];
        hex[2 * i + 1] = digits[data[i] & 15];
    }
    hex[2 * n] = '\0';
    moxelSetResult(interp, hex, 0);
    std::free(hex);
}

// Reads n bytes at address into a new block; NULL when any of them is not readable memory. The
// kernel does the copy, so an unmapped address is an error code here, never a fault.
char* copy_process_memory(uintptr_t address, size_t n) {
    // The extra byte holds a terminator after the copied data. The caller owns the block and frees
    // it; a failed read frees it here.
    char* block = static_cast<char*>(std::malloc(n + 1));
    if (!block) return nullptr;
    if (!moxelReadMemory(address, block, n)) {
        std::free(block);
        return nullptr;
    }
    block[n] = '\0';
    return block;
}

// 0 for no number, wrapping like the run-time reader.
uint64_t read_unsigned(const char* text) {
    // Only decimal digits after leading blanks and one optional "+" are read, and reading stops at
    // the first other character: " +4096abc" gives 4096, but "0x1000" gives 0 because the "x" ends
    // the number, and so does "-5". binary memcpy refuses the address 0, so such words never reach
    // the memory read.
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '+') ++p;
    uint64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) v = v * 10 + static_cast<uint64_t>(*p - '0');
    return v;
}

// Counts and lengths given by scripts pass through here, so a negative number means the same as 0,
// and the results can be cast to size_t without turning into huge values.
int nonnegative(const char* text) {
    int32_t v = atol32(text);
    return v < 0 ? 0 : v;
}

// The lengths the writers below produce, so that a text past the value limit is refused before
// anything is allocated.
size_t escaped_length(const char* text) {
    // The six characters counted twice are those that get a backslash in front; "a[1]" therefore
    // needs 1 + 2 + 1 + 2 = 6 bytes. This list must agree with what moxelEscape writes, or the
    // size check in the escape command measures the wrong length.
    size_t n = 0;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        n += (c == '\\' || c == '$' || c == '[' || c == ']' || c == '{' || c == '}') ? 2 : 1;
    }
    return n;
}

// Decides which bytes stay as they are in a URL text. The test for c itself is needed because
// strchr also finds the terminator, so a byte 0 would count as plain. "+" and "%" are absent from
// the list: the decoder gives both a meaning, so they have to be written as %2B and %25.
bool url_plain(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c && std::strchr("$-_.!*'(),", c));
}

// Must follow the same three cases as moxelUrlEncode: plain bytes and blanks take one byte, the
// rest three. "a b/" gives 1 + 1 + 1 + 3 = 6, for "a+b%2F".
size_t url_encoded_length(const char* text) {
    size_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        n += url_plain(*p) || *p == ' ' ? 1 : 3;
    return n;
}

// EncodeString64's length for length bytes, lines of line_length (0: one line) ending in CR LF.
size_t base64_length(size_t length, int line_length) {
    // A line length is rounded up to whole groups of four characters, so 5 becomes 8; values under
    // 4 mean one single line.
    size_t line = line_length >= 4 ? (static_cast<size_t>(line_length) + 3) / 4 * 4 : 0;
    size_t full = length / 3, groups = full + (length % 3 ? 1 : 0);
    // Ends the count before the products below can wrap. Breaks never outnumber groups, so the sum
    // is at most six times the groups and fits once this test has passed. SIZE_MAX then stands for
    // a length too large to hold.
    if (groups > SIZE_MAX / 8) return SIZE_MAX;
    // Only full groups of three input bytes count towards breaks. For 12 bytes and a line length
    // of 8 there are 4 full groups, 16 characters and 16 / 8 = 2 breaks, so the length is 16 + 4 =
    // 20.
    size_t breaks = line ? full * 4 / line : 0;
    return groups * 4 + breaks * 2;
}

}  // namespace

// ---- Routines ----------------------------------------------------------------------------------

char* moxelUrlEncode(const char* text) {
    // An empty text gives NULL just as a missing one does, so callers have to supply ""
    // themselves, as the urlencode command does. Otherwise the caller owns the returned block.
    if (!text || !*text) return nullptr;
    size_t n = std::strlen(text);
    // Three bytes for each input byte is the worst case, reached when every byte becomes %HH.
    char* out = static_cast<char*>(std::malloc(3 * n + 1));
    if (!out) moxelOutOfMemory("moxelUrlEncode");
    char* w = out;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (url_plain(c)) {
            *w++ = static_cast<char>(c);
        } else if (c == ' ') {
            *w++ = '+';
        } else {
            *w++ = '%';
            *w++ = kUpperHex[c >> 4];
            *w++ = kUpperHex[c & 15];
        }
    }
    *w = '\0';
    return out;
}

// Reverses moxelUrlEncode into a new block that the caller frees. Decoding never lengthens the
// text, so a block of the input's size plus the terminator is enough. Unlike the encoder, it
// returns NULL only for a NULL input; an empty text gives an empty block.
char* moxelUrlDecode(const char* text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text);
    char* out = static_cast<char*>(std::malloc(n + 1));
    if (!out) moxelOutOfMemory("moxelUrlDecode");
    char* w = out;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c == '+') {
            *w++ = ' ';
        } else if (c == '%' && text[i + 1] && text[i + 2]) {
            *w++ = static_cast<char>(parse_hex_byte(text + i + 1, nullptr));
            // Skips the two digits, and the loop's own step skips the "%": "%41" gives one byte,
            // "A". The two tests in the condition run in order, so nothing past the terminator is
            // read, and a "%" with fewer than two characters after it falls through and is kept as
            // it is.
            i += 2;
        } else {
            *w++ = c;
        }
    }
    *w = '\0';
    return out;
}

// ---- Commands ----------------------------------------------------------------------------------

int moxelCommandEscape(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    // The size is checked before moxelEscape allocates, so a text whose escaped form would pass
    // the limit fails without the block being built.
    if (!moxelCheckValueSize(interp, escaped_length(argv[1]), argv[0])) return MOXEL_ERROR;
    char* text = moxelEscape(argv[1]);
    moxelSetResult(interp, text, 0);
    std::free(text);
    return MOXEL_OK;
}

int moxelCommandUnescape(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    // moxelUnescape changes the text in place, so it works on a copy and the command's own words
    // stay untouched. The copy is freed only after the result has been set from it.
    char* text = moxelCopyText(argv[1], std::strlen(argv[1]));
    moxelSetResult(interp, moxelUnescape(text), 0);
    std::free(text);
    return MOXEL_OK;
}

int moxelCommandUrlEncode(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    if (!moxelCheckValueSize(interp, url_encoded_length(argv[1]), argv[0])) return MOXEL_ERROR;
    char* text = moxelUrlEncode(argv[1]);
    // The encoder returns NULL for an empty text, which becomes an empty result here; free accepts
    // the NULL as well.
    moxelSetResult(interp, text ? text : "", 0);
    std::free(text);
    return MOXEL_OK;
}

int moxelCommandUrlDecode(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    char* text = moxelUrlDecode(argv[1]);
    moxelSetResult(interp, text ? text : "", 0);
    std::free(text);
    return MOXEL_OK;
}

// base64 text-or-variable ?-decode? ?-format n? ?-wrap n?
int moxelCommandBase64(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    bool decode = false;
    int line_length = 0;
    for (int i = 2; i < argc; ++i) {
        // Unknown words are passed over without a report. -format and -wrap set the same line
        // length, the last one given wins, and either is ignored when no word follows it.
        if (strcasecmp(argv[i], "-decode") == 0) decode = true;
        else if ((strcasecmp(argv[i], "-format") == 0 || strcasecmp(argv[i], "-wrap") == 0) && i + 1 < argc)
            line_length = nonnegative(argv[i + 1]);
    }
    const char* input = argv[1];
    size_t length = std::strlen(input);
    // A variable of that name wins over the literal text: with a variable x set, "base64 x" codes
    // the value of x, and the one letter "x" is coded only when no such variable exists. The other
    // commands here read a variable only when told to by -var, apart from the binary subcommands
    // that take a name.
    if (moxelVar* var = moxelGetVar(interp, argv[1], -1)) {
        if (var->type != VAR_AUTO) {
            moxelReportError(interp, "%s: Can't encode type '%s' at level %i in %s\r\n", argv[0],
                             moxelVarTypeName(var->type), moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        input = var->value ? var->value : "";
        length = value_bytes(var);  // all bytes of a binary value, not only those before a NUL
    }
    // Empty input is answered before the coders run, so that a zero return from the encoder below
    // can be treated as a failure.
    if (length == 0) {
        moxelSetResult(interp, "", 0);
        return MOXEL_OK;
    }
    if (decode) {
        char* bytes = nullptr;
        size_t n = DecodeString64(input, &bytes);
        // The decoded bytes are set as a text, so the result ends at the first byte 0. To keep all
        // of them, binary base64 with -decode stores the bytes in a variable by their count. Input
        // that decodes to nothing gives an empty result, not an error.
        moxelSetResult(interp, n > 0 && bytes ? bytes : "", 0);
        std::free(bytes);
        return MOXEL_OK;
    }
    if (!moxelCheckValueSize(interp, base64_length(length, line_length), argv[0])) return MOXEL_ERROR;
    char* encoded = nullptr;
    if (!EncodeString64(input, &encoded, length, line_length, 1)) {
        moxelReportError(interp, "%s: Unexpected error at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    moxelSetResult(interp, encoded, 0);
    std::free(encoded);
    return MOXEL_OK;
}

// tohex text ?length?
int moxelCommandToHex(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    size_t len = std::strlen(argv[1]);
    size_t n = len;
    if (argc > 2) {
        // The length can only shorten the text: "abc" with 2 gives "6162", and with 10 all three
        // bytes are written. Limiting it to the text's own length keeps the reads inside the word.
        size_t want = static_cast<size_t>(nonnegative(argv[2]));
        if (want < n) n = want;
    }
    if (n < 1) return MOXEL_OK;
    if (n > SIZE_MAX / 2 || !moxelCheckValueSize(interp, 2 * n, argv[0])) return MOXEL_ERROR;
    set_hex_result(interp, reinterpret_cast<const unsigned char*>(argv[1]), n, kUpperHex);
    return MOXEL_OK;
}

// fromhex hexdigits
int moxelCommandFromHex(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    const char* p = argv[1];
    // One leading 0x or 0X is skipped, so "0x4142" and "4142" both give "AB".
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    size_t n = std::strlen(p);
    if (n < 2) return MOXEL_ERROR;
    char* out = static_cast<char*>(std::malloc(n / 2 + 1));
    if (!out) moxelOutOfMemory("moxelCommandFromHex");
    size_t k = 0;
    // Digits are taken in pairs, and an odd last digit is dropped: with five digits the loop runs
    // for 0 and 2 and stops at 4. binary fromhex refuses an odd count instead.
    for (size_t i = 0; i + 1 < n; i += 2) out[k++] = static_cast<char>(hex_pair_to_byte(p[i], p[i + 1]));
    out[k] = '\0';
    moxelSetResult(interp, out, 0);  // ends at the first byte 0
    std::free(out);
    return MOXEL_OK;
}

// md5 value ?-var?
int moxelCommandMd5(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    bool by_var = false;
    // The search starts after the value, so "md5 -var" takes the digest of the text "-var" itself.
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "-var") == 0) by_var = true;
    const char* data = argv[1];
    size_t n = std::strlen(data);
    if (by_var) {
        moxelVar* var = moxelGetVar(interp, argv[1], -1);
        if (!var) {
            moxelReportError(interp, "%s: Variable '%s' not found at level %i in %s\r\n", argv[0], argv[1],
                             moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        data = var->value ? var->value : "";
        n = value_bytes(var);
    }
    // Room for the 32 hex digits of an MD5 digest and the terminator.
    char hex[33];
    md5_string(hex, data, n);
    moxelSetResult(interp, hex, 0);
    return MOXEL_OK;
}

// md5_file path
int moxelCommandMd5File(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    // The path is copied because unescaping changes it in place, and it does so only while
    // backslash escapes are switched on.
    char* path = moxelCopyText(argv[1], std::strlen(argv[1]));
    if (g_backslash_escapes) moxelUnescape(path);
    char hex[33];
    int ok = md5_file(path, hex);
    std::free(path);
    // A file that can't be digested gives "0" with MOXEL_OK, so a script has to look at the result
    // and not at the return code.
    moxelSetResult(interp, ok ? hex : "0", 0);
    return MOXEL_OK;
}

// ---- binary ------------------------------------------------------------------------------------

namespace {

// One call's interpreter and words, handed to each subcommand. It only points at them and owns
// nothing. moxelCommandBinary builds it after checking for at least three words, so argv[0] to
// argv[2] can be read without a test; a handler that uses later words relies on the dispatcher's
// count or checks argc itself.
struct BinaryCall {
    moxelInterp* interp;
    int argc;
    char** argv;
    const char* cmd() const { return argv[0]; }
    const char* sub() const { return argv[1]; }
    int level() const { return moxelFrameLevel(interp); }
    const char* proc() const { return moxelProcName(interp); }
};

// The common answer to an unknown subcommand, to too few words for a known one, and to a zero
// address or length in binary memcpy. It prints argv[2], which the dispatcher has made sure
// exists.
int binary_exception(const BinaryCall& c) {
    moxelReportError(c.interp, "Exception in %s %s %s at level %i in %s\r\n", c.cmd(), c.sub(), c.argv[2],
                     c.level(), c.proc());
    return MOXEL_ERROR;
}

int binary_not_found(const BinaryCall& c, const char* name) {
    moxelReportError(c.interp, "%s %s: Variable '%s' not found at level %i in %s\r\n", c.cmd(), c.sub(), name,
                     c.level(), c.proc());
    return MOXEL_ERROR;
}

// moxelCheckValueSize for the subcommand ("binary base64").
bool check_size(const BinaryCall& c, size_t n) {
    std::string word = std::string(c.cmd()) + " " + c.sub();
    return moxelCheckValueSize(c.interp, n, word.c_str());
}

// A binary value cannot live in an array element: the element store keeps texts only.
bool refuse_element_link(const BinaryCall& c, const moxelVar* var, const char* name) {
    // A missing variable is no element link, so callers can pass the outcome of a lookup
    // unchecked. True means the report has already been made and the caller just returns its
    // error.
    if (!var || !var->subscript) return false;
    moxelReportError(c.interp, "%s %s: Can't hold binary data in array element '%s' at level %i in %s\r\n",
                     c.cmd(), c.sub(), name, c.level(), c.proc());
    return true;
}

// The variable a storing subcommand writes: must be plain and no element link. NULL after a report.
// A missing one is created empty when create is set, else NULL is returned without a report.
moxelVar* target_var(const BinaryCall& c, const char* name, bool create) {
    moxelVar* var = moxelGetVar(c.interp, name, -1);
    if (!var && create) {
        // The variable is looked up again after it is set, since the tests below need its record.
        if (moxelSetVar(c.interp, name, "") != 0 || !(var = moxelGetVar(c.interp, name, -1))) {
            moxelReportError(c.interp, "%s %s: Can't create new variable '%s' at level %i in %s\r\n", c.cmd(),
                             c.sub(), name, c.level(), c.proc());
            return nullptr;
        }
    }
    if (!var) return nullptr;
    if (var->type != VAR_AUTO) {
        moxelReportError(c.interp, "%s %s: Requires a simple variable, Found %li (%s) at level %i in %s\r\n",
                         c.cmd(), c.sub(), static_cast<long>(var->type), moxelVarTypeName(var->type), c.level(),
                         c.proc());
        return nullptr;
    }
    if (refuse_element_link(c, var, name)) return nullptr;
    return var;
}

// Callers check the value limit before they build the bytes; this is the last guard.
int store_bytes(const BinaryCall& c, const char* name, const char* bytes, size_t n) {
    // The count is handed on as an int, so a larger one has to be refused before the cast. Any
    // return other than 0 means that nothing was confirmed as stored; callers test only for 0.
    if (n > static_cast<size_t>(INT_MAX)) return 1;
    std::string word = std::string(c.cmd()) + " " + c.sub();
    if (!moxelCheckValueSize(c.interp, n, word.c_str())) return 1;
    return moxelSetVarBinary(c.interp, name, bytes, static_cast<int>(n));
}

int binary_tohex(const BinaryCall& c) {
    const unsigned char* data = reinterpret_cast<const unsigned char*>(c.argv[2]);
    size_t n = std::strlen(c.argv[2]);
    if (c.argc > 3 && strcasecmp(c.argv[3], "-var") == 0) {
        moxelVar* var = moxelGetVar(c.interp, c.argv[2], -1);
        if (!var) return binary_not_found(c, c.argv[2]);
        // With -var only a value with a byte count is accepted. A plain text has size 0 and is
        // refused here until binary update has given it a count.
        if (!var->value || var->type != VAR_AUTO || var->size <= 0) {
            moxelReportError(c.interp, "%s %s: Failed to encode at level %i in %s\r\n", c.cmd(), c.sub(), c.level(),
                             c.proc());
            return MOXEL_ERROR;
        }
        data = reinterpret_cast<const unsigned char*>(var->value);
        n = static_cast<size_t>(var->size);
    }
    // Doubling a count above SIZE_MAX / 2 would wrap to a small number and pass the check, so
    // SIZE_MAX is passed in its place.
    if (!check_size(c, n > SIZE_MAX / 2 ? SIZE_MAX : 2 * n)) return MOXEL_ERROR;
    Buffer buffer;
    for (size_t i = 0; i < n; ++i) {
        buffer.addchar(kLowerHex[data[i] >> 4]);
        buffer.addchar(kLowerHex[data[i] & 15]);
    }
    char* hex = buffer.release();
    if (!hex) fatal_exit("FATAL: out of memory in binary tohex\r\n", MOXEL_FATAL_EXIT);
    moxelSetResult(c.interp, hex, 0);
    std::free(hex);
    return MOXEL_OK;
}

int binary_fromhex(const BinaryCall& c) {
    const char* hex = c.argv[2];
    size_t len = std::strlen(hex);
    // Each failure that ends here leaves "0" as the result and makes the report, so a script can
    // test the result against the "1" of a success.
    auto fail = [&]() {
        moxelSetResult(c.interp, "0", 0);
        moxelReportError(c.interp, "%s %s: Failed to encode at level %i in %s\r\n", c.cmd(), c.sub(), c.level(),
                         c.proc());
        return MOXEL_ERROR;
    };
    // The target variable is a required fourth word, and the digits must form whole pairs: "4142"
    // is accepted, "414" is not.
    if (c.argc < 4 || len < 2 || (len & 1)) return fail();
    moxelVar* existing = moxelGetVar(c.interp, c.argv[3], -1);
    if (refuse_element_link(c, existing, c.argv[3])) return MOXEL_ERROR;
    size_t n = len / 2;
    char* bytes = static_cast<char*>(std::malloc(n + 1));
    if (!bytes) return fail();
    for (size_t i = 0; i < n; ++i) {
        char pair[3] = {hex[2 * i], hex[2 * i + 1], '\0'};
        bytes[i] = static_cast<char>(parse_hex_byte(pair, nullptr));
    }
    bytes[n] = '\0';
    int rc = store_bytes(c, c.argv[3], bytes, n);
    std::free(bytes);
    if (rc != 0) return fail();
    moxelSetResult(c.interp, "1", 0);
    return MOXEL_OK;
}

int binary_update(const BinaryCall& c) {
    moxelVar* var = moxelGetVar(c.interp, c.argv[2], -1);
    if (!var) {
        moxelSetResult(c.interp, "0", 0);
        return binary_not_found(c, c.argv[2]);
    }
    if (refuse_element_link(c, var, c.argv[2])) return MOXEL_ERROR;
    if (!var->value || var->type != VAR_AUTO) {
        moxelSetResult(c.interp, "0", 0);
        return MOXEL_OK;
    }
    // Turns a text into a binary value in place by recording its length; the bytes don't change. A
    // value that already has a count keeps it, as counting again would cut it at its first NUL
    // byte. After this, tohex and base64 with -var accept a non-empty value.
    if (var->size == 0) {
        size_t n = std::strlen(var->value);
        var->size = n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
    }
    moxelSetResult(c.interp, "1", 0);
    return MOXEL_OK;
}

int binary_base64(const BinaryCall& c) {
    // -var counts only directly after the operand, while -encode and -decode may stand at any
    // later place.
    bool by_var = c.argc > 3 && strcasecmp(c.argv[3], "-var") == 0;
    const char* target = nullptr;
    bool decode = false;
    // The loop stops one word early because the word after the option names the target. An option
    // standing last is therefore not taken, and the input is encoded into the result.
    for (int i = 3; i + 1 < c.argc; ++i) {
        if (std::strcmp(c.argv[i], "-encode") == 0 || std::strcmp(c.argv[i], "-decode") == 0) {
            // The letter after the dash tells the two accepted words apart.
            decode = c.argv[i][1] == 'd';
            target = c.argv[i + 1];
            break;
        }
    }
    const char* input = c.argv[2];
    size_t n = std::strlen(input);
    if (by_var) {
        moxelVar* var = moxelGetVar(c.interp, c.argv[2], -1);
        if (!var) return binary_not_found(c, c.argv[2]);
        if (!var->value || var->type != VAR_AUTO) {
            moxelReportError(c.interp, "%s %s: Invalid variable '%s' at level %i in %s\r\n", c.cmd(), c.sub(),
                             c.argv[2], c.level(), c.proc());
            return MOXEL_ERROR;
        }
        input = var->value;
        // A plain text in a variable has size 0 and so counts as empty here, giving an empty
        // result; binary update has to run on it first.
        n = var->size > 0 ? static_cast<size_t>(var->size) : 0;
    }
    if (n == 0) {
        moxelSetResult(c.interp, "", 0);
        return MOXEL_OK;
    }
    // The target is tested before any coding, so an array element is refused without the work
    // being done.
    if (target) {
        moxelVar* existing = moxelGetVar(c.interp, target, -1);
        if (refuse_element_link(c, existing, target)) return MOXEL_ERROR;
    }
    if (decode) {
        // The decoder reads a terminated text; the input of a binary value is one.
        char* bytes = nullptr;
        size_t got = DecodeString64(input, &bytes);
        // The decoder's count is passed on, so NUL bytes inside the decoded data are stored too.
        if (got > 0 && bytes && store_bytes(c, target, bytes, got) == 0) {
            std::free(bytes);
            moxelSetResult(c.interp, "1", 0);
            return MOXEL_OK;
        }
        std::free(bytes);
        moxelSetResult(c.interp, "0", 0);
        moxelReportError(c.interp, "%s %s: Failed to decode at level %i in %s\r\n", c.cmd(), c.sub(), c.level(),
                         c.proc());
        return MOXEL_ERROR;
    }
    if (!check_size(c, base64_length(n, 0))) return MOXEL_ERROR;
    char* encoded = nullptr;
    if (!EncodeString64(input, &encoded, n, 0, 1)) moxelOutOfMemory("moxelCommandBinary");
    // Without a target the encoded text is the result itself; with one it goes into the variable
    // and the result is just "1".
    if (!target) {
        moxelSetResult(c.interp, encoded, 0);
    } else if (store_bytes(c, target, encoded, std::strlen(encoded)) == 0) {
        moxelSetResult(c.interp, "1", 0);
    }
    std::free(encoded);
    return MOXEL_OK;
}

// The bytes of a `binary set` text: \\ and \xHH are decoded, a backslash before anything else
// gives nothing. Writes into out (at least strlen(text) bytes) and returns the count.
size_t decode_set_text(const char* text, char* out) {
    size_t n = 0;
    const char* p = text;
    while (*p) {
        // Each step writes at most one byte and consumes at least one character, which is why a
        // buffer as long as the text is enough. The text A\x42\\\q gives three bytes: "A", "B" and
        // one backslash, while \q adds nothing.
        if (*p != '\\') {
            out[n++] = *p++;
            continue;
        }
        char next = p[1];
        if (next == '\\') {
            out[n++] = '\\';
            p += 2;
        } else if (next == 'x' || next == 'X') {
            if (!p[2] || !p[3]) break;  // too short: the text ends here
            int used = 0;
            out[n++] = static_cast<char>(parse_hex_byte(p + 2, &used));
            // Moves past the backslash, the "x" and as many digits as the parser reports having
            // used.
            p += 2 + used;
        } else if (next) {
            p += 2;
        } else {
            // A lone backslash at the end: one step reaches the terminator, where two would pass
            // it.
            ++p;
        }
    }
    return n;
}

int binary_set(const BinaryCall& c) {
    int limit = 0;
    // The search starts after the text in argv[3], so a text that reads "-length" is taken as
    // data.
    for (int i = 4; i + 1 < c.argc; ++i)
        if (strcasecmp(c.argv[i], "-length") == 0) {
            limit = nonnegative(c.argv[i + 1]);
            break;
        }
    // Only the outcome of the check matters here; the bytes are stored later by name, so no
    // pointer to the variable is kept.
    if (!target_var(c, c.argv[2], true)) return MOXEL_ERROR;
    const char* text = c.argv[3];
    char* bytes = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    if (!bytes) moxelOutOfMemory("moxelCommandBinary");
    size_t n = decode_set_text(text, bytes);
    // The limit cuts but never pads: three decoded bytes with -length 2 store two, with -length 9
    // all three. A limit of 0 means no limit.
    if (limit > 0 && static_cast<size_t>(limit) <= n) n = static_cast<size_t>(limit);
    bytes[n] = '\0';
    int rc = store_bytes(c, c.argv[2], bytes, n);
    std::free(bytes);
    if (rc != 0) return MOXEL_ERROR;
    moxelSetResult(c.interp, "1", 0);
    return MOXEL_OK;
}

int binary_length(const BinaryCall& c) {
    moxelVar* var = moxelGetVar(c.interp, c.argv[2], -1);
    char text[32];
    if (!var) {
        // When no variable has that name, the word itself is measured, so "binary length abc"
        // gives 3 unless a variable abc exists.
        std::snprintf(text, sizeof text, "%zu", std::strlen(c.argv[2]));
    } else {
        if (var->type != VAR_AUTO) {
            moxelReportError(c.interp, "%s %s: Requires a simple variable, Found %li (%s) at level %i in %s\r\n",
                             c.cmd(), c.sub(), static_cast<long>(var->type), moxelVarTypeName(var->type),
                             c.level(), c.proc());
            return MOXEL_ERROR;
        }
        std::snprintf(text, sizeof text, "%zu", value_bytes(var));
    }
    moxelSetResult(c.interp, text, 0);
    return MOXEL_OK;
}

int binary_memcpy(const BinaryCall& c) {
    int length = nonnegative(c.argv[4]);
    uint64_t address = read_unsigned(c.argv[3]);
    if (length <= 0 || address == 0) return binary_exception(c);
    // The length is checked before the target is created and before a block is allocated, so an
    // oversized request changes nothing.
    if (!check_size(c, static_cast<size_t>(length))) return MOXEL_ERROR;
    if (!target_var(c, c.argv[2], true)) return MOXEL_ERROR;
    char* bytes = copy_process_memory(static_cast<uintptr_t>(address), static_cast<size_t>(length));
    if (!bytes) {
        moxelExceptionReport("moxelCommandBinary", nullptr);
        return MOXEL_ERROR;
    }
    int rc = store_bytes(c, c.argv[2], bytes, static_cast<size_t>(length));
    std::free(bytes);
    if (rc != 0) return MOXEL_ERROR;
    moxelSetResult(c.interp, "1", 0);
    return MOXEL_OK;
}

int binary_readfile(const BinaryCall& c) {
    auto unexpected = [&]() {
        moxelReportError(c.interp, "%s %s: Unexpected error at level %i in %s\r\n", c.cmd(), c.sub(), c.level(),
                         c.proc());
        return MOXEL_ERROR;
    };
    const char* path = c.argv[2];
    int64_t length = get_file_length_fseek(path);
    // An empty file is an error here, just like one whose length can't be found.
    if (length <= 0) return unexpected();
    if (!check_size(c, static_cast<uint64_t>(length))) return MOXEL_ERROR;
    moxelVar* existing = moxelGetVar(c.interp, c.argv[3], -1);
    // Only an existing variable is tested at this point. A missing one is not created yet, so a
    // file that can't be opened or read into memory leaves no new variable behind.
    if (existing && !target_var(c, c.argv[3], false)) return MOXEL_ERROR;
    char native[4096];
    if (!fs_map_drive_path(path, native, sizeof native)) return unexpected();
    FILE* f = std::fopen(native, "rb");
    if (!f) return unexpected();
    char* bytes = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (!bytes) {
        std::fclose(f);
        return unexpected();
    }
    size_t got = std::fread(bytes, 1, static_cast<size_t>(length), f);
    std::fclose(f);
    bytes[got] = '\0';
    // The bytes actually read count, should the file have shrunk meanwhile.
    int rc = got > 0 ? store_bytes(c, c.argv[3], bytes, got) : moxelSetVar(c.interp, c.argv[3], "");
    std::free(bytes);
    if (rc != 0) return MOXEL_ERROR;
    moxelSetResult(c.interp, "1", 0);
    return MOXEL_OK;
}

}  // namespace

// binary subcommand operand ?arguments?
int moxelCommandBinary(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    BinaryCall c{interp, argc, argv};
    const char* sub = argv[1];
    // Subcommand names are matched with their case. Those with a word count in the condition fall
    // through to the exception report when words are missing, so their handlers can read argv[3]
    // or argv[4] directly.
    if (std::strcmp(sub, "tohex") == 0) return binary_tohex(c);
    if (std::strcmp(sub, "fromhex") == 0) return binary_fromhex(c);
    if (std::strcmp(sub, "update") == 0) return binary_update(c);
    if (std::strcmp(sub, "base64") == 0) return binary_base64(c);
    if (std::strcmp(sub, "length") == 0) return binary_length(c);
    if (std::strcmp(sub, "set") == 0 && argc >= 4) return binary_set(c);
    if (std::strcmp(sub, "memcpy") == 0 && argc >= 5) return binary_memcpy(c);
    if (std::strcmp(sub, "readfile") == 0 && argc >= 4) return binary_readfile(c);
    return binary_exception(c);
}
