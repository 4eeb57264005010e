/*
 * Turns bf source into a shorter form and runs either form on a tape of wrapping 8-bit cells. The
 * compressor writes a sign run as a letter and a decimal count, and the runner reads that count
 * back, so its input may mix plain signs with letters. The run reaches the outside through the
 * callbacks and flags of the io structure and hands back the end reason, the program position and
 * the cell index.
 */
#include "plugins/bf/bf_machine.h"

#include <cstring>
#include <vector>

namespace {

// strchr also finds the terminating zero, so without the first test a zero byte in the source
// would count as an instruction.
bool is_instruction(char c) { return c && strchr("+-<>[].,", c) != nullptr; }

// A run letter's count (its first 42 digits), read without overflow: the exact value modulo 256
// for "p" and "m", and a value capped past the tape's size for "r" and "l" (which then stay).
struct run_count {
    uint64_t capped;
    uint8_t low;
};
// Leaves i on the first character after the digits. With no digits both counts are 0, so a bare
// letter changes nothing.
run_count read_count(const std::string& p, size_t& i) {
    run_count c{0, 0};
    for (size_t taken = 0; i < p.size() && p[i] >= '0' && p[i] <= '9'; ++i, ++taken) {
        if (taken >= 42) continue;
        unsigned digit = static_cast<unsigned>(p[i] - '0');
        // Reducing at every digit gives the same remainder as reducing at the end: "300" goes 3,
        // 30, then 300 modulo 256, which is 44.
        c.low = static_cast<uint8_t>(c.low * 10u + digit);
        c.capped = c.capped > 1000000 ? c.capped : c.capped * 10 + digit;
    }
    return c;
}

}  // namespace

std::string bf_compress(const std::string& source, bool keep_blanks, bool keep_lines) {
    std::string out;
    size_t n = source.size();
    for (size_t i = 0; i < n; ++i) {
        char c = source[i];
        if (c == ' ' || c == '\t') {
            if (keep_blanks) out += c;
            continue;
        }
        if (c == '\r' || c == '\n') {
            if (keep_lines) out += c;
            continue;
        }
        if (!is_instruction(c)) continue;
        const char* letters = "+p-m>r<l";
        const char* at = strchr(letters, c);
        // The string alternates sign and letter, so an even offset is a sign and the character
        // after it is its letter.
        bool runnable = at && ((at - letters) % 2 == 0);
        if (runnable && i + 1 < n && source[i + 1] == c) {
            // The run counts this sign up to the next other instruction, passing over the rest.
            uint64_t count = 0;
            size_t j = i;
            for (; j < n; ++j) {
                char d = source[j];
                if (d == c) ++count;
                else if (is_instruction(d)) break;
            }
            out += at[1];
            out += std::to_string(count);
            // j stands on the next other instruction or at the end, and the loop's own increment
            // lands there. Blanks and line ends inside a run are lost even when they are to be
            // kept.
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

long bf_bracket_balance(const std::string& program) {
    long balance = 0;
    for (char c : program) {
        if (c == '[') ++balance;
        else if (c == ']') --balance;
    }
    return balance;
}

bf_result bf_run(const std::string& p, bf_io& io, uint64_t budget) {
    std::vector<int8_t> tape(kBfTape + 1, 0);
    std::vector<size_t> loops;
    bf_result r;
    int d = 0;
    size_t eip = 0;
    size_t n = p.size();
    // eip still points at the instruction that stopped the run.
    auto stop = [&](bf_end why) {
        r.end = why;
        r.eip = static_cast<long>(eip);
        r.d = d;
        return r;
    };
    for (uint64_t steps = 0; eip < n && steps < budget; ++steps) {
        // The mask works because the poll interval is a power of two; step 0 polls too.
        if ((steps & (kBfPollSteps - 1)) == 0 && io.cancelled && io.cancelled()) return stop(bf_end::cancelled);
        char c = p[eip];
        switch (c) {
        case '+':
        case '-': {
            int delta = 0;
            while (eip < n && p[eip] == c) {
                delta += c == '+' ? 1 : -1;
                ++eip;
            }
            tape[d] = static_cast<int8_t>(static_cast<uint8_t>(tape[d]) + static_cast<uint8_t>(delta));
            continue;
        }
        case '>':
            if (d == kBfTape - 1) return stop(bf_end::overflow);
            ++d;
            break;
        case '<':
            if (d == 0) return stop(bf_end::underflow);
            --d;
            break;
        case 'p':
        case 'm':
        case 'r':
        case 'l': {
            size_t i = eip + 1;
            run_count rc = read_count(p, i);
            uint64_t count = rc.capped;
            if (c == 'p') tape[d] = static_cast<int8_t>(static_cast<uint8_t>(tape[d]) + rc.low);
            else if (c == 'm') tape[d] = static_cast<int8_t>(static_cast<uint8_t>(tape[d]) - rc.low);
            else if (c == 'r') {
                // The comparison is done in 64 bits before the cast, so d stays on the tape.
                if (count <= static_cast<uint64_t>(kBfTape - 1 - d)) d += static_cast<int>(count);
            } else if (count <= static_cast<uint64_t>(d)) {
                d -= static_cast<int>(count);
            }
            eip = i;
            continue;
        }
        case '.': {
            char out = static_cast<char>(tape[d]);
            if (io.capture) {
                if (io.captured.size() >= kBfMaxCapture) return stop(bf_end::buffer_full);
                io.captured += out;
            } else {
                if (io.colour && io.set_colour) io.set_colour(out == '@' ? -1 : (static_cast<uint8_t>(out) & 0x0F));
                // Comes after the colour choice, which needs the cell's own character.
                if (io.blob && out != '\n' && out != '\r' && out != ' ') out = io.block;
                if (io.put) io.put(out);
            }
            break;
        }
        case ',': {
            int key = io.get ? io.get() : 0;
            if (key < 0) return stop(bf_end::cancelled);
            tape[d] = static_cast<int8_t>(static_cast<uint8_t>(key));
            break;
        }
        case '[':
            if (tape[d] != 0) {
                if (loops.size() >= static_cast<size_t>(kBfMaxNesting)) return stop(bf_end::nesting);
                loops.push_back(eip);
            } else {
                // The scan ends on the matching bracket and the increment below steps past it.
                // Without a match eip runs off the end and the run finishes.
                int depth = 1;
                while (++eip < n) {
                    if (p[eip] == '[') ++depth;
                    else if (p[eip] == ']' && --depth == 0) break;
                }
            }
            break;
        case ']':
            if (!loops.empty()) {
                // Jumps to the opening bracket itself; the increment below then enters the body
                // without pushing the position again.
                if (tape[d] != 0) eip = loops.back();
                else loops.pop_back();
            }
            break;
        default: break;
        }
        ++eip;
    }
    r.eip = static_cast<long>(eip);
    r.d = d;
    return r;
}
