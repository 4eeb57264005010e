// list_form.cpp -- where the elements of a list text lie, for lset to change one in place of a
// rewrite.
#include "core/list_form.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/list_text.h"
#include "lib/strings.h"

namespace {

moxelListForm* new_form(int count) {
    moxelListForm* form = static_cast<moxelListForm*>(std::calloc(1, sizeof(moxelListForm)));
    if (!form) return nullptr;
    form->count = count;
    if (count > 0) {
        form->off = static_cast<size_t*>(std::malloc(sizeof(size_t) * static_cast<size_t>(count)));
        form->len = static_cast<size_t*>(std::malloc(sizeof(size_t) * static_cast<size_t>(count)));
        if (!form->off || !form->len) {
            moxelFreeListForm(form);
            return nullptr;
        }
    }
    return form;
}

// True when word (the written form of the n bytes at w, opened by open) reads back through lset's
// reader as one element, exactly those bytes. The forms the writer picks mostly pass by a look at
// the bytes; anything else is read.
bool reads_back_alone(const char* word, char open, const char* w, size_t n) {
    if (std::memchr(w, '\0', n)) return false;
    if (open == '"' && !std::memchr(w, '"', n)) return true;
    if (open == '{' && moxelBracesBalance(w, n)) return true;
    if (!open) {
        bool plain = n > 0;
        for (size_t i = 0; plain && i < n; ++i) {
            char c = w[i];
            plain = c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '"' && c != '{';
        }
        if (plain) return true;
    }
    char** items = nullptr;
    int m = moxelParseListEx(word, &items, 0);
    bool same = m == 1 && std::strlen(items[0]) == n && std::memcmp(items[0], w, n) == 0;
    free_string_array(&items, m);
    return same;
}

// The written word of the n bytes at w (heap, *wn bytes); NULL when memory runs out.
char* written_word(const char* w, size_t n, char open, size_t* wn) {
    size_t total = n + (open ? 2 : 0);
    char* out = static_cast<char*>(std::malloc(total + 1));
    if (!out) return nullptr;
    if (open) {
        out[0] = open;
        std::memcpy(out + 1, w, n);
        out[n + 1] = open == '{' ? '}' : '"';
    } else {
        std::memcpy(out, w, n);
    }
    out[total] = '\0';
    *wn = total;
    return out;
}

// Where element k's content starts in the level's text and how long it is.
void content_of(const char* text, const moxelListForm* f, int k, size_t* start, size_t* n) {
    size_t o = f->off[k], l = f->len[k];
    if (text[o] == '{' || text[o] == '"') {
        *start = o + 1;
        *n = l - 2;
    } else {
        *start = o;
        *n = l;
    }
}

}  // namespace

void moxelFreeListForm(moxelListForm* form) {
    if (!form) return;
    if (form->inner)
        for (int k = 0; k < form->count; ++k) moxelFreeListForm(form->inner[k]);
    std::free(form->inner);
    std::free(form->off);
    std::free(form->len);
    std::free(form);
}

moxelListForm* moxelNewListForm(const char* text, size_t n) {
    if (n == 0) return new_form(0);
    std::string copy(text, n);  // the reader wants a terminated text
    char** items = nullptr;
    int m = moxelParseListEx(copy.c_str(), &items, 0);
    moxelListForm* form = m > 0 ? new_form(m) : nullptr;
    size_t pos = 0;
    bool same = form != nullptr;
    for (int k = 0; k < m && same; ++k) {
        const char* item = items[k];
        size_t il = std::strlen(item);
        char open = moxelListWordOpen(item, il);
        size_t wl = il + (open ? 2 : 0);
        if (k > 0) {
            same = pos < n && copy[pos] == ' ';
            ++pos;
        }
        same = same && pos + wl <= n;
        if (same && open)
            same = copy[pos] == open && std::memcmp(&copy[pos + 1], item, il) == 0 &&
                   copy[pos + wl - 1] == (open == '{' ? '}' : '"');
        else if (same)
            same = std::memcmp(&copy[pos], item, il) == 0;
        if (same) {
            form->off[k] = pos;
            form->len[k] = wl;
            pos += wl;
        }
    }
    free_string_array(&items, m);
    if (!same || pos != n) {
        moxelFreeListForm(form);
        return nullptr;
    }
    form->text_len = n;
    return form;
}

char* moxelListFormSet(moxelListForm* form, const char* text, const int32_t* path, int levels, const char* value,
                       size_t* new_len) {
    if (!form || levels < 1 || levels > kListFormLevels) return nullptr;
    // Down the path: each level's form and where its text starts in the whole text.
    moxelListForm* forms[kListFormLevels];
    size_t base[kListFormLevels];
    forms[0] = form;
    base[0] = 0;
    for (int L = 0; L < levels; ++L) {
        moxelListForm* f = forms[L];
        int32_t i = path[L];
        if (i < 0 || i >= f->count) return nullptr;
        if (L + 1 == levels) break;
        size_t start, n;
        content_of(text + base[L], f, i, &start, &n);
        if (!f->inner) {
            f->inner = static_cast<moxelListForm**>(std::calloc(static_cast<size_t>(f->count), sizeof(moxelListForm*)));
            if (!f->inner) return nullptr;
        }
        // Kept even when this call gives up: it describes an element that has not changed.
        if (!f->inner[i] && !(f->inner[i] = moxelNewListForm(text + base[L] + start, n))) return nullptr;
        forms[L + 1] = f->inner[i];
        base[L + 1] = base[L] + start;
    }
    // Up again: the new element's written word spliced into its level, that level's new text the
    // element of the level above.
    const size_t limit = g_moxel_value_limit < MOXEL_MAX_VALUE ? g_moxel_value_limit : MOXEL_MAX_VALUE;
    size_t word_len[kListFormLevels];
    const char* piece = value;
    size_t piece_len = std::strlen(value);
    char* level_text = nullptr;  // the new text of the level below (piece), owned
    for (int L = levels - 1; L >= 0; --L) {
        moxelListForm* f = forms[L];
        int32_t i = path[L];
        char open = moxelListWordOpen(piece, piece_len);
        size_t wn = 0;
        char* word = written_word(piece, piece_len, open, &wn);
        bool ok = word && reads_back_alone(word, open, piece, piece_len);
        size_t nl = f->text_len - f->len[i] + wn;
        ok = ok && nl <= limit;
        char* nt = ok ? static_cast<char*>(std::malloc(nl + 1)) : nullptr;
        if (nt) {
            const char* old = text + base[L];
            size_t after = f->off[i] + f->len[i];
            std::memcpy(nt, old, f->off[i]);
            std::memcpy(nt + f->off[i], word, wn);
            std::memcpy(nt + f->off[i] + wn, old + after, f->text_len - after);
            nt[nl] = '\0';
        }
        std::free(word);
        std::free(level_text);
        if (!nt) return nullptr;
        word_len[L] = wn;
        level_text = nt;
        piece = nt;
        piece_len = nl;
    }
    // Every level is done: the forms now describe the new texts.
    for (int L = levels - 1; L >= 0; --L) {
        moxelListForm* f = forms[L];
        int32_t i = path[L];
        size_t old_word = f->len[i];
        f->len[i] = word_len[L];
        for (int k = i + 1; k < f->count; ++k) f->off[k] = f->off[k] - old_word + word_len[L];
        f->text_len = f->text_len - old_word + word_len[L];
        if (L + 1 == levels && f->inner && f->inner[i]) {
            moxelFreeListForm(f->inner[i]);
            f->inner[i] = nullptr;
        }
    }
    *new_len = piece_len;
    return level_text;
}
